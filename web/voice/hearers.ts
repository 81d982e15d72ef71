import type { WorldPosition } from '../services/world';
import { MAX_HEAR_M, worldDistanceM } from './distance';

/**
 * How many players can hear the local player: in the voice room and within hearing range (or
 * `withinM`) of the local player in the latest frame. Without a position of the local player, nobody.
 */
export function countHearers(
  localSteamId: string,
  positions: ReadonlyMap<string, WorldPosition>,
  inRoom: ReadonlySet<string>,
  withinM = MAX_HEAR_M,
): number {
  const local = positions.get(localSteamId);
  if (!local) return 0;
  let count = 0;
  for (const [id, position] of positions) {
    if (id === localSteamId || !inRoom.has(id)) continue;
    if (worldDistanceM(local, position) < withinM) count++;
  }
  return count;
}
