/** Peak level (0..1) of a received voice above which its player counts as talking. */
export const TALKING_LEVEL = 0.02;
/** A talking player stays shown as talking this long after the last loud reading (ms). */
export const TALKING_HOLD_MS = 300;

/**
 * Whether one voice is talking, from its level readings: on with the first reading over the
 * threshold, off once none came for the hold time, so the gaps between words do not flicker.
 */
export class TalkingHold {
  private lastLoudAt = Number.NEGATIVE_INFINITY;

  /** One reading at `at` ms; returns whether the player counts as talking now. */
  update(level: number, at: number): boolean {
    if (level > TALKING_LEVEL) this.lastLoudAt = at;
    return at - this.lastLoudAt <= TALKING_HOLD_MS;
  }
}

/**
 * Talking holds by identity, kept for as long as a voice exists. Read tens of times a second for
 * every voice, so a reading that changes nothing allocates nothing.
 */
export class TalkingVoices {
  private readonly holds = new Map<string, TalkingHold>();
  private readonly talking = new Set<string>();

  /**
   * Reads every voice at `at` ms; `level` is null for a voice that cannot be heard at all (out
   * of range), which never counts. Returns true when the set of talking players changed.
   */
  update(levels: ReadonlyMap<string, number | null>, at: number): boolean {
    let changed = false;
    for (const [id, level] of levels) {
      let hold = this.holds.get(id);
      if (!hold) {
        hold = new TalkingHold();
        this.holds.set(id, hold);
      }
      const talking = hold.update(level ?? 0, at) && level !== null;
      if (talking === this.talking.has(id)) continue;
      changed = true;
      if (talking) this.talking.add(id);
      else this.talking.delete(id);
    }
    if (this.holds.size === levels.size) return changed;
    for (const id of this.holds.keys()) {
      if (levels.has(id)) continue;
      this.holds.delete(id);
      if (this.talking.delete(id)) changed = true;
    }
    return changed;
  }

  has(id: string): boolean {
    return this.talking.has(id);
  }

  clear(): void {
    this.holds.clear();
    this.talking.clear();
  }
}
