import { vadDecision } from './talkGate';
import type { TalkMode } from './voiceTypes';

/** Voice activation closes the microphone when no level reading came for longer than this (ms). */
export const LEVEL_STALL_MS = 500;
/** Period of the watchdog (ms); a hidden page may run it only about once a second. */
export const LEVEL_WATCH_MS = 100;
export const STATUS_LEVEL_STALLED = 'Voice activation paused: no microphone level';
export const STATUS_LEVEL_RESUMED = 'Voice activation resumed';

/** The part of the session the loop reads and drives. */
export interface VadTarget {
  talkMode(): TalkMode;
  pttHeld(): boolean;
  talking(): boolean;
  vadThreshold(): number;
  /** A new level reading (0 when the readings stopped). */
  setLevel(level: number): void;
  /** The stall began or ended. */
  stallChanged(): void;
  setTalking(on: boolean): Promise<void>;
}

export interface VadClock {
  /** Page clock in ms; only for noticing that readings stopped. */
  now(): number;
  /** A repeating timer that does not depend on rendering; returns its cancel function. */
  startTimer(callback: () => void, ms: number): () => void;
}

/**
 * Voice activation driven by level readings from the audio thread. The hold runs on the
 * readings' own audio-clock times. It fails closed: without a reading for `LEVEL_STALL_MS`, with
 * a monitor whose track ended or a processor without input, the microphone is closed (the key
 * still opens it while held) and the stall is reported until readings flow again. The check runs
 * on a timer and also on every message from the processor, which keeps posting while the page
 * is hidden and its timers are slowed down.
 */
export class VadLoop {
  private lastAbove = 0;
  private lastArrival = 0;
  private stalled = false;
  private reported = false;
  private stopTimer: (() => void) | null = null;

  constructor(
    private readonly target: VadTarget,
    private readonly clock: VadClock,
    private readonly report: (text: string) => void,
  ) {}

  get running(): boolean {
    return this.stopTimer !== null;
  }

  start(): void {
    this.stop();
    this.lastArrival = this.clock.now();
    this.stopTimer = this.clock.startTimer(this.check, LEVEL_WATCH_MS);
  }

  stop(): void {
    this.stopTimer?.();
    this.stopTimer = null;
    const wasStalled = this.stalled;
    this.stalled = false;
    this.reported = false;
    if (wasStalled) this.target.stallChanged();
  }

  /** True while voice activation holds the microphone closed for want of a level. */
  isStalled(): boolean {
    return this.stalled && this.target.talkMode() === 'vad';
  }

  /** One reading: `level` in [0, 1] at `at` ms on the audio clock. */
  sample(level: number, at: number): void {
    if (!this.running) return;
    this.lastArrival = this.clock.now();
    if (this.stalled) this.resume();
    this.target.setLevel(level);
    const t = this.target;
    if (t.talkMode() !== 'vad' || t.pttHeld()) return;
    const state = { talking: t.talking(), lastAbove: this.lastAbove };
    const { lastAbove, action } = vadDecision(level, t.vadThreshold(), at, state);
    this.lastAbove = lastAbove;
    // Nobody waits for the loop's requests; a failed mute shows only in the track's state.
    if (action === 'open') void t.setTalking(true).catch(() => undefined);
    if (action === 'close') void t.setTalking(false).catch(() => undefined);
  }

  /** A message from the processor without a level: nothing reaches it. */
  noInput(): void {
    this.check();
  }

  /** The monitor is gone (track ended, audio stopped): stall now, not after the timeout. */
  lost(): void {
    if (this.running) this.stall();
  }

  /** The emergency key was let go: while stalled no reading will come to close the track. */
  keyReleased(): void {
    this.enforce();
  }

  private readonly check = (): void => {
    if (!this.running) return;
    if (this.clock.now() - this.lastArrival > LEVEL_STALL_MS) this.stall();
    else this.enforce();
  };

  private stall(): void {
    const began = !this.stalled;
    this.stalled = true;
    this.target.setLevel(0);
    if (began) this.target.stallChanged();
    this.enforce();
  }

  private resume(): void {
    this.stalled = false;
    this.target.stallChanged();
    if (this.reported) this.report(STATUS_LEVEL_RESUMED);
    this.reported = false;
  }

  private enforce(): void {
    const t = this.target;
    if (!this.stalled || t.talkMode() !== 'vad') return;
    if (!this.reported) {
      this.reported = true;
      this.report(STATUS_LEVEL_STALLED);
    }
    if (!t.pttHeld() && t.talking()) void t.setTalking(false).catch(() => undefined);
  }
}
