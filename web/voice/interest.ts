import type { WorldPosition } from '../services/world';
import { INTEREST_ENTER_M, INTEREST_EXIT_M, worldDistanceM } from './distance';

/**
 * the players whose audio the voice session receives. Enter at 110 m or closer, stay
 * while at 125 m or closer; the two radii keep a player at the edge from flapping.
 */
export class InterestSet {
  /** Current member ids, in the order of the frame that produced them. */
  active: Set<string> = new Set();

  /** A narrower pair (enter, stay) serves the whisper range the same way. */
  constructor(
    public enterM = INTEREST_ENTER_M,
    public exitM = INTEREST_EXIT_M,
  ) {}

  /** The current member set itself (not a copy); callers only read it. */
  get members(): ReadonlySet<string> {
    return this.active;
  }

  clear(): void {
    this.active.clear();
  }

  /**
   * Rebuilds membership from one frame. `local` is the local player's position (absent: nobody is a
   * member); `others` maps every other player's id to its position, in frame order. Returns a
   * copy of the new membership, which the caller may keep.
   */
  update(
    local: WorldPosition | null | undefined,
    others: ReadonlyMap<string, WorldPosition>,
  ): Set<string> {
    if (!local) {
      this.active = new Set();
      return new Set();
    }
    const previous = this.active;
    const next = new Set<string>();
    for (const [id, position] of others) {
      const d = worldDistanceM(local, position);
      if (d <= (previous.has(id) ? this.exitM : this.enterM)) next.add(id);
    }
    this.active = next;
    return new Set(next);
  }
}
