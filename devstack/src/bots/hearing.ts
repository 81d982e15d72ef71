import type { Position } from '../world/types.js';

/** A listener at or within this distance may start receiving a bot's voice (m). */
export const hearEnterM = 110;
/** A listener keeps receiving while at or within this distance (m); beyond it, no longer. */
export const hearExitM = 125;

export interface Placed {
  steam_id: string;
  position: Position;
}

function distanceM(a: Position, b: Position): number {
  return Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z) / 100;
}

/**
 * Who may subscribe to one speaker's voice: the same range, with the same two radii, that a
 * listening client uses for its own subscriptions, so a player at the edge does not flap.
 */
export class HearingRange {
  private allowed = new Set<string>();

  /** The current listeners, sorted (a stable form to compare and send). */
  get listeners(): string[] {
    return [...this.allowed].sort();
  }

  /**
   * Recomputes the listeners from the speaker's position and everyone else's (the speaker itself
   * is skipped); true when the set changed.
   */
  update(speaker: Placed, everyone: readonly Placed[]): boolean {
    const next = new Set<string>();
    for (const other of everyone) {
      if (other.steam_id === speaker.steam_id) continue;
      const limit = this.allowed.has(other.steam_id) ? hearExitM : hearEnterM;
      if (distanceM(speaker.position, other.position) <= limit) next.add(other.steam_id);
    }
    const changed =
      next.size !== this.allowed.size || [...next].some((id) => !this.allowed.has(id));
    this.allowed = next;
    return changed;
  }
}
