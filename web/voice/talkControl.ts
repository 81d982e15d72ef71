import { Track, type LocalAudioTrack, type LocalParticipant } from 'livekit-client';
import { DEFAULT_MIC_PROCESSING, type MicProcessing } from '../services/micProcessing';
import { meterPlan, type MeterPlan } from './meterPlan';
import { MicMonitor } from './micMonitor';
import { processingSteps } from './micProcessingSteps';
import { DEFAULT_VAD_THRESHOLD, clamp, micCaptureOptions, trimmedId } from './roomOptions';
import type { VoiceSessionDeps } from './sessionDeps';
import { SuppressionProcessor, suppressTrack } from './suppressionProcessor';
import { VAD_THRESHOLD_MAX, VAD_THRESHOLD_MIN } from './talkGate';
import { VadLoop } from './vadLoop';
import { shownLevel, type VoiceState } from './voiceState';
import type { TalkMode } from './voiceTypes';

/** What talk control needs of the connection it works in. */
export interface TalkContext {
  readonly deps: VoiceSessionDeps;
  readonly state: VoiceState;
  participant(): LocalParticipant;
  audioContext(): AudioContext | null;
  report(text: string): void;
  /** A level reading arrived, at `at` ms on the audio clock. */
  sampled(at: number): void;
  /** The meter or the open gate needs the audio context, or neither does any more. */
  audioNeeded(on: boolean): void;
}

/**
 * The talk gate: the published microphone track and when it is open. Push-to-talk opens it while
 * the key is held; voice activation opens it on the measured level (the key forces it open).
 */
export class TalkControl {
  private track: LocalAudioTrack | null = null;
  private suppression: SuppressionProcessor | null = null;
  private talking = false;
  private pttHeld = false;
  private mode: TalkMode = 'ptt';
  private threshold = DEFAULT_VAD_THRESHOLD;
  private micDeviceId = '';
  private processing: MicProcessing = DEFAULT_MIC_PROCESSING;
  private localLevel = 0;
  /** The settings sheet shows the level. */
  private levelWatched = false;
  /** Received voices' talking state is read at every level reading. */
  private voicesNear = false;
  /** What the meter runs as now. */
  private meterAs: MeterPlan = 'off';
  private readonly monitor: MicMonitor;
  private readonly vad: VadLoop;

  constructor(private readonly context: TalkContext) {
    this.monitor = new MicMonitor(context.deps);
    this.vad = new VadLoop(this.vadTarget(), context.deps, (text) => this.context.report(text));
  }

  /** Choices of a new connection; nothing is clamped (the settings are already in range). */
  configure(choices: {
    talkMode: TalkMode;
    vadThreshold: number;
    micDeviceId: string;
    processing: MicProcessing;
  }): void {
    this.mode = choices.talkMode;
    this.processing = choices.processing;
    this.threshold = choices.vadThreshold;
    this.micDeviceId = choices.micDeviceId;
    this.pttHeld = false;
  }

  get localTrack(): LocalAudioTrack | null {
    return this.track;
  }
  get microphoneId(): string {
    return this.micDeviceId;
  }
  get talkMode(): TalkMode {
    return this.mode;
  }
  get vadThreshold(): number {
    return this.threshold;
  }
  get keyHeld(): boolean {
    return this.pttHeld;
  }
  get level(): number {
    return this.localLevel;
  }
  get isTalking(): boolean {
    return this.talking;
  }
  get levelStalled(): boolean {
    return this.vad.isStalled();
  }

  /** Creates and publishes the microphone track, starts metering if needed, and closes the gate. */
  async open(): Promise<void> {
    await this.publishNewTrack();
    await this.syncMeter(true);
    await this.setTalking(false);
  }

  /** The level is on screen (or no longer): the meter runs for it even with push-to-talk. */
  watchLevel(on: boolean): Promise<void> {
    this.levelWatched = on;
    return this.syncMeter();
  }

  /** Received voices came or all went: their talking state needs the meter's readings. */
  setVoicesNear(on: boolean): Promise<void> {
    this.voicesNear = on;
    return this.syncMeter();
  }

  /** Replaces the published track with one of `deviceId`, keeping the gate as it was. */
  async switchMicrophone(deviceId: string, connected: boolean): Promise<void> {
    this.micDeviceId = trimmedId(deviceId);
    if (!connected) return;
    const wasTalking = this.talking;
    const previous = this.track;
    this.monitor.stop();
    if (previous) {
      await this.context
        .participant()
        .unpublishTrack(previous)
        .catch(() => undefined);
      previous.stop();
      // Should the new device fail, no stopped track may be unmuted later (the SDK would reopen it).
      this.track = null;
      this.suppression = null;
    }
    await this.publishNewTrack();
    await this.syncMeter(true);
    await this.setTalking(wasTalking);
  }

  /**
   * Applies new processing to the live track without leaving the room: the device is captured
   * anew with the engine's constraints, RNNoise is put in or taken out, and the meter follows.
   */
  async setProcessing(next: MicProcessing): Promise<void> {
    const steps = processingSteps(this.processing, next);
    this.processing = next;
    const track = this.track;
    if (!track) return;
    if (steps.processor === 'detach') {
      this.suppression = null;
      await track.stopProcessor();
    }
    if (steps.reacquire) await track.restartTrack(micCaptureOptions(this.micDeviceId, next));
    if (steps.processor === 'attach') await this.attachSuppressor(track);
    await this.syncMeter(steps.reacquire);
  }

  /** Stops metering and the loop, closes and stops the track. */
  async close(): Promise<void> {
    this.vad.stop();
    this.monitor.stop();
    this.meterAs = 'off';
    await this.setTalking(false);
    this.track?.stop();
    this.track = null;
    this.suppression = null;
  }

  /** After the audio is released: nothing measured any more. */
  reset(): void {
    this.setLevel(0);
  }

  async setTalking(on: boolean): Promise<void> {
    // The intent is recorded before any await, so every later decision sees it.
    this.talking = on;
    this.syncAudioNeed();
    this.context.state.set({ talking: on });
    this.suppression?.setIdle(!on);
    const track = this.track;
    if (!track) {
      this.context.state.set({ micOpen: false });
      return;
    }
    const ctx = this.context.audioContext();
    try {
      if (ctx) await ctx.resume();
      if (on) await track.unmute();
      else await track.mute();
    } finally {
      // What others receive: the published track's own state, not the wish.
      this.context.state.set({ micOpen: this.track === track && !track.isMuted });
    }
  }

  async setPttHeld(held: boolean): Promise<void> {
    this.pttHeld = held;
    if (this.mode === 'ptt') {
      await this.setTalking(held);
      return;
    }
    // Voice activation: the key forces the microphone open; on release the next sample decides
    // (or, with no level coming, the loop closes it at once).
    if (held) await this.setTalking(true);
    else this.vad.keyReleased();
  }

  setTalkMode(mode: TalkMode): void {
    this.mode = mode;
    if (mode === 'ptt') {
      this.pttHeld = false;
      void this.setTalking(false).catch(() => undefined);
    }
    void this.syncMeter();
    this.publishStall();
  }

  setVadThreshold(value: number): void {
    this.threshold = clamp(value, VAD_THRESHOLD_MIN, VAD_THRESHOLD_MAX);
  }

  /** Called with every change of the level or the stall: the screen hears of both. */
  private setLevel(level: number): void {
    this.localLevel = level;
    this.context.state.set({ localLevel: shownLevel(level) });
    this.publishStall();
  }

  private publishStall(): void {
    this.context.state.set({ levelStalled: this.vad.isStalled() });
  }

  private async publishNewTrack(): Promise<void> {
    const options = micCaptureOptions(this.micDeviceId, this.processing);
    const track = await this.context.deps.createLocalAudioTrack(options);
    this.track = track;
    // Closed before it goes out: nothing of the room is sent while the meter is still being set up.
    if (!this.talking) await track.mute();
    await this.context.participant().publishTrack(track, { source: Track.Source.Microphone });
    if (this.processing.noiseSuppression) await this.attachSuppressor(track);
  }

  private async attachSuppressor(track: LocalAudioTrack): Promise<void> {
    const ctx = this.context.audioContext();
    if (!ctx) return;
    const { createSuppressor } = this.context.deps;
    this.suppression = await suppressTrack(track, ctx, createSuppressor, !this.talking);
  }

  /**
   * Starts, re-makes or stops the meter when its plan changed, or re-makes it on a `recaptured`
   * microphone. The fail-closed watch of voice activation runs exactly while the meter does.
   */
  private async syncMeter(recaptured = false): Promise<void> {
    const plan = meterPlan({
      hasTrack: this.track !== null,
      talkMode: this.mode,
      noiseSuppression: this.processing.noiseSuppression,
      levelWatched: this.levelWatched,
      voicesNear: this.voicesNear,
    });
    if (plan === this.meterAs && !(recaptured && plan !== 'off')) return;
    this.meterAs = plan;
    this.syncAudioNeed();
    if (plan === 'off') {
      this.vad.stop();
      this.monitor.stop();
      this.setLevel(0);
      return;
    }
    await this.startMonitor(plan === 'suppressed');
    if (this.meterAs !== 'off' && !this.vad.running) this.vad.start();
  }

  private syncAudioNeed(): void {
    this.context.audioNeeded(this.talking || this.meterAs !== 'off');
  }

  private startMonitor(suppressed: boolean): Promise<void> {
    // With a processor the SDK's track is the processed one, which falls silent with the gate.
    const captured = this.suppression?.input ?? this.track?.mediaStreamTrack ?? null;
    return this.monitor.start(this.context.audioContext(), captured, suppressed, {
      sample: (level, at) => {
        this.vad.sample(level, at);
        this.context.sampled(at);
      },
      noInput: () => this.vad.noInput(),
      lost: () => this.vad.lost(),
    });
  }

  private vadTarget() {
    return {
      talkMode: () => this.mode,
      pttHeld: () => this.pttHeld,
      talking: () => this.talking,
      vadThreshold: () => this.threshold,
      setLevel: (level: number) => this.setLevel(level),
      stallChanged: () => this.publishStall(),
      setTalking: (on: boolean) => this.setTalking(on),
    };
  }
}
