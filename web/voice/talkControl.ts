import { Track, type LocalAudioTrack, type LocalParticipant } from 'livekit-client';
import { MicMonitor } from './micMonitor';
import { DEFAULT_VAD_THRESHOLD, clamp, micCaptureOptions, trimmedId } from './roomOptions';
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
  /** A level reading arrived, at `at` ms on the audio clock. */
  sampled(at: number): void;
}

/**
 * The talk gate: the published microphone track and when it is open. Push-to-talk opens it while
 * the key is held; voice activation opens it on the measured level (the key forces it open).
 */
export class TalkControl {
  private track: LocalAudioTrack | null = null;
  private talking = false;
  private pttHeld = false;
  private mode: TalkMode = 'ptt';
  private threshold = DEFAULT_VAD_THRESHOLD;
  private micDeviceId = '';
  private localLevel = 0;
  private readonly monitor: MicMonitor;
  private readonly vad: VadLoop;

  constructor(private readonly context: TalkContext) {
    this.monitor = new MicMonitor(context.deps);
    this.vad = new VadLoop(this.vadTarget(), context.deps, (text) => this.context.report(text));
  }

  /** Choices of a new connection; nothing is clamped (the settings are already in range). */
  configure(choices: { talkMode: TalkMode; vadThreshold: number; micDeviceId: string }): void {
    this.mode = choices.talkMode;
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

  /** Creates and publishes the microphone track, starts metering, and closes the gate. */
  async open(): Promise<void> {
    this.track = await this.context.deps.createLocalAudioTrack(micCaptureOptions(this.micDeviceId));
    await this.context.participant().publishTrack(this.track, { source: Track.Source.Microphone });
    await this.startMonitor();
    await this.setTalking(false);
    this.vad.start();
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
      // Should the new device fail, no stopped, unpublished track may be unmuted later (the SDK
      // would reopen the microphone for it).
      this.track = null;
    }
    this.track = await this.context.deps.createLocalAudioTrack(micCaptureOptions(this.micDeviceId));
    await this.context.participant().publishTrack(this.track, { source: Track.Source.Microphone });
    await this.startMonitor();
    await this.setTalking(wasTalking);
  }

  /** Stops metering and the loop, closes and stops the track. */
  async close(): Promise<void> {
    this.vad.stop();
    this.monitor.stop();
    await this.setTalking(false);
    this.track?.stop();
    this.track = null;
  }

  /** After the audio is released: nothing measured any more. */
  reset(): void {
    this.setLevel(0);
  }

  async setTalking(on: boolean): Promise<void> {
    // The intent is recorded before any await, so every later decision sees it.
    this.talking = on;
    this.context.state.set({ talking: on });
    const track = this.track;
    if (!track) return;
    const ctx = this.context.audioContext();
    if (ctx) await ctx.resume();
    if (on) await track.unmute();
    else await track.mute();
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

  private startMonitor(): Promise<void> {
    return this.monitor.start(this.context.audioContext(), this.micDeviceId, {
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
