import type { LocalAudioTrack, LocalParticipant } from 'livekit-client';
import type { MicProcessing } from '../services/micProcessing';
import { meterPlan, type MeterPlan } from './meterPlan';
import { MicCapture } from './micCapture';
import { MicMonitor } from './micMonitor';
import { MicRest } from './micRest';
import { DEFAULT_VAD_THRESHOLD, clamp, trimmedId } from './roomOptions';
import type { VoiceSessionDeps } from './sessionDeps';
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
  /** The meter or the open gate needs the audio context, or neither does any more. */
  audioNeeded(on: boolean): void;
}

/**
 * The talk gate: the published microphone track and when it is open. Push-to-talk opens it while
 * the key is held; voice activation opens it on the measured level (the key forces it open).
 */
export class TalkControl {
  private talking = false;
  private pttHeld = false;
  private mode: TalkMode = 'ptt';
  private threshold = DEFAULT_VAD_THRESHOLD;
  private localLevel = 0;
  /** The settings sheet shows the level. */
  private levelWatched = false;
  /** What the meter runs as now. */
  private meterAs: MeterPlan = 'off';
  private readonly monitor: MicMonitor;
  private readonly vad: VadLoop;
  private readonly rest: MicRest;
  private readonly capture: MicCapture;

  constructor(private readonly context: TalkContext) {
    this.capture = new MicCapture({ ...context, talking: () => this.talking });
    this.monitor = new MicMonitor(context.deps);
    this.vad = new VadLoop(this.vadTarget(), context.deps, (text) => this.context.report(text));
    this.rest = new MicRest(context.deps, {
      rest: () => this.restCapture(),
      wake: () => this.wakeCapture(),
    });
  }

  /** Choices of a new connection; nothing is clamped (the settings are already in range). */
  configure(choices: {
    talkMode: TalkMode;
    vadThreshold: number;
    micDeviceId: string;
    processing: MicProcessing;
  }): void {
    this.mode = choices.talkMode;
    this.capture.processing = choices.processing;
    this.threshold = choices.vadThreshold;
    this.capture.deviceId = choices.micDeviceId;
    this.pttHeld = false;
  }

  get localTrack(): LocalAudioTrack | null {
    return this.capture.track;
  }
  get microphoneId(): string {
    return this.capture.deviceId;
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
    await this.capture.publish();
    await this.syncMeter(true);
    await this.setTalking(false);
    this.rest.start();
  }

  /** The level is on screen (or no longer): the meter runs for it even with push-to-talk. */
  async watchLevel(on: boolean): Promise<void> {
    this.levelWatched = on;
    this.rest.need('level', on);
    await this.rest.settled();
    return this.syncMeter();
  }

  /** A player of the voice room is within reach of the microphone, or nobody is any more. */
  setListenersNear(on: boolean): void {
    this.rest.need('listeners', on);
  }

  /** Replaces the published track with one of `deviceId`, keeping the gate as it was. */
  async switchMicrophone(deviceId: string, connected: boolean): Promise<void> {
    if (!connected) {
      this.capture.deviceId = trimmedId(deviceId);
      return;
    }
    const wasTalking = this.talking;
    this.monitor.stop();
    await this.capture.switchTo(deviceId);
    this.renewedCapture();
    await this.syncMeter(true);
    await this.setTalking(wasTalking);
  }

  /**
   * Applies new processing to the live track without leaving the room: the device is captured
   * anew with the engine's constraints, RNNoise is put in or taken out, and the meter follows.
   */
  async setProcessing(next: MicProcessing): Promise<void> {
    const reacquired = await this.capture.applyProcessing(next);
    if (reacquired) this.renewedCapture();
    await this.syncMeter(reacquired);
  }

  /** Stops metering and the loop, closes and stops the track. */
  async close(): Promise<void> {
    this.rest.stop();
    this.vad.stop();
    this.monitor.stop();
    this.meterAs = 'off';
    await this.setTalking(false);
    this.capture.stop();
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
    this.capture.suppression?.setIdle(!on);
    this.rest.need('talking', on);
    // An open gate on a resting capture would send silence: the capture comes back first.
    if (on) await this.rest.settled();
    const track = this.capture.track;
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
      this.context.state.set({ micOpen: this.capture.track === track && !track.isMuted });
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

  /**
   * Starts, re-makes or stops the meter when its plan changed, or re-makes it on a `recaptured`
   * microphone. The fail-closed watch of voice activation runs exactly while the meter does.
   */
  private async syncMeter(recaptured = false): Promise<void> {
    const plan = meterPlan({
      hasTrack: this.capture.track !== null && !this.rest.resting,
      talkMode: this.mode,
      noiseSuppression: this.capture.processing.noiseSuppression,
      levelWatched: this.levelWatched,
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

  /**
   * Rests the capture: the meter, the loop and the device stop; the published track stays (muted),
   * so waking needs no new negotiation with the voice server.
   */
  private async restCapture(): Promise<void> {
    await this.syncMeter();
    await this.capture.rest();
    this.context.state.set({ micResting: true });
  }

  private async wakeCapture(): Promise<void> {
    this.context.state.set({ micResting: false });
    await this.capture.wake();
    await this.syncMeter(true);
  }

  private renewedCapture(): void {
    this.rest.renewed();
    this.context.state.set({ micResting: false });
  }

  private syncAudioNeed(): void {
    this.context.audioNeeded(this.talking || this.meterAs !== 'off');
  }

  private startMonitor(suppressed: boolean): Promise<void> {
    // With a processor the SDK's track is the processed one, which falls silent with the gate.
    const captured = this.capture.raw;
    return this.monitor.start(this.context.audioContext(), captured, suppressed, {
      sample: (level, at) => this.vad.sample(level, at),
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
