/** Peak level (0..1) of a received voice above which its player counts as talking. */
export const TALKING_LEVEL = 0.02;
/** A talking player stays shown as talking this long after the last loud reading (ms). */
export const TALKING_HOLD_MS = 300;

/** When the voice was last loud, after a reading of `level` at `at` ms. */
export function lastLoudAfter(level: number, at: number, lastLoudAt: number): number {
  return level > TALKING_LEVEL ? at : lastLoudAt;
}

/** Whether a voice last loud at `lastLoudAt` still counts as talking at `at` ms. */
export function talkingAt(lastLoudAt: number, at: number): boolean {
  return at - lastLoudAt <= TALKING_HOLD_MS;
}

/**
 * Whether one voice is talking, from its level readings: on with the first reading over the
 * threshold, off once none came for the hold time, so the gaps between words do not flicker.
 * Runs on the audio thread for every render quantum, so a reading allocates nothing.
 */
export class TalkingHold {
  private lastLoudAt = Number.NEGATIVE_INFINITY;

  /** One reading at `at` ms; returns whether the player counts as talking now. */
  update(level: number, at: number): boolean {
    this.lastLoudAt = lastLoudAfter(level, at, this.lastLoudAt);
    return talkingAt(this.lastLoudAt, at);
  }
}
