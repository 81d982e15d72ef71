import type { NearbyPlayer } from '../voice';
import { sortedByDistance } from './presence';

/**
 * How much nearer (m) a player must be than one listed above it before the two change places.
 * Walking players' distances cross each other all the time; without this the rows would swap
 * several times a second under the pointer.
 */
export const RESORT_MARGIN_M = 3;

/**
 * The nearby list's next order (Steam ids) from the order shown last. Players who left go at
 * once; newcomers enter at their place by distance. While `hold` is set the remaining rows keep
 * their places. Otherwise a row moves up only past rows that are more than `marginM` farther than
 * it, so the result is nearest-first up to the margin: no row stands above one that is more than
 * `marginM` nearer. An unknown distance counts as the farthest.
 */
export function nearbyOrder(
  previous: readonly string[],
  players: readonly NearbyPlayer[],
  hold: boolean,
  marginM = RESORT_MARGIN_M,
): string[] {
  const distance = new Map(players.map((p) => [p.steamId, p.distM ?? Infinity]));
  const kept = previous.filter((id) => distance.has(id));
  const known = new Set(kept);
  const order: string[] = [];
  /** Puts `id` above the first row farther than its own distance plus `margin`. */
  const insert = (id: string, margin: number) => {
    const limit = distance.get(id)! + margin;
    const at = order.findIndex((other) => distance.get(other)! > limit);
    order.splice(at < 0 ? order.length : at, 0, id);
  };
  if (hold) order.push(...kept);
  else for (const id of kept) insert(id, marginM);
  for (const player of sortedByDistance(players)) {
    if (known.has(player.steamId)) continue;
    known.add(player.steamId);
    insert(player.steamId, 0);
  }
  return order;
}
