import type { VadClock } from './vadLoop';

/** How long the capture keeps running after the last reason for it went (ms): no flapping at the edge. */
export const MIC_REST_AFTER_MS = 10_000;
/** How often a pending rest is checked (ms); a timer, so a minimised window rests the same. */
export const MIC_REST_CHECK_MS = 500;

/**
 * Why the microphone must be captured now: a player of the voice room within reach (so the first
 * syllable for a listener who walks in is not lost), the level on screen (settings sheet, test),
 * or the gate open.
 */
export type MicNeed = 'listeners' | 'level' | 'talking';

/** What resting does to the capture; each call runs alone (never two at once). */
export interface MicRestTarget {
  rest(): Promise<void>;
  wake(): Promise<void>;
}

/**
 * Decides when the microphone capture may stop: once nothing has needed it for
 * `MIC_REST_AFTER_MS`, and takes it again the moment anything needs it. With nobody in reach
 * nothing captured can reach anyone, so the engine's processing, the noise suppressor and the
 * meter have nothing to do, the system's "microphone in use" mark is true, and a Bluetooth headset
 * keeps its high-quality profile.
 */
export class MicRest {
  private readonly needs = new Set<MicNeed>();
  private idleSince: number | null = null;
  private stopTimer: (() => void) | null = null;
  private restingNow = false;
  private running = false;
  private chain: Promise<void> = Promise.resolve();

  constructor(
    private readonly clock: VadClock,
    private readonly target: MicRestTarget,
  ) {}

  get resting(): boolean {
    return this.restingNow;
  }

  /** The capture runs from here on; rests once nothing needs it for long enough. */
  start(): void {
    this.running = true;
    this.restingNow = false;
    this.evaluate();
  }

  /** The capture was renewed by someone else (a device switch, new processing): it runs again. */
  renewed(): void {
    this.restingNow = false;
    this.cancelTimer();
    this.idleSince = null;
    this.evaluate();
  }

  need(reason: MicNeed, on: boolean): void {
    if (on) this.needs.add(reason);
    else this.needs.delete(reason);
    this.evaluate();
  }

  /** Resolves once every rest and wake asked for so far has run. */
  settled(): Promise<void> {
    return this.chain;
  }

  stop(): void {
    this.running = false;
    this.cancelTimer();
    this.idleSince = null;
  }

  private evaluate(): void {
    if (!this.running) return;
    if (this.needs.size > 0) {
      this.cancelTimer();
      this.idleSince = null;
      if (this.restingNow) this.run(false);
      return;
    }
    if (this.restingNow || this.idleSince !== null) return;
    this.idleSince = this.clock.now();
    this.stopTimer = this.clock.startTimer(() => this.checkIdle(), MIC_REST_CHECK_MS);
  }

  private checkIdle(): void {
    if (this.idleSince === null || this.clock.now() - this.idleSince < MIC_REST_AFTER_MS) return;
    this.cancelTimer();
    this.idleSince = null;
    this.run(true);
  }

  private run(rest: boolean): void {
    this.restingNow = rest;
    const step = () => (rest ? this.target.rest() : this.target.wake());
    // A failed step must not stop the ones after it; the target reports its own failures.
    this.chain = this.chain.then(step).catch(() => undefined);
  }

  private cancelTimer(): void {
    this.stopTimer?.();
    this.stopTimer = null;
  }
}
