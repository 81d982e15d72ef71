import type { WorldPosition } from '../services/world';

/** Metres per world unit, applied to every axis difference. */
export const UNITS_TO_METRES = 0.01;
/** End of the near shelf and reference distance of the far branch (m). */
export const NEAR_SHELF_M = 12;
/** Gain lost across the near shelf: 1 at 0 m, 0.85 at 12 m. */
export const NEAR_SHELF_DROP = 0.15;
/** Rolloff factor of the far (inverse-distance) branch. */
export const FAR_ROLLOFF = 1.4;
/** At and beyond this distance the gain is 0 (m). */
export const MAX_HEAR_M = 100;
/** Beyond this distance the far branch fades linearly to 0 at `MAX_HEAR_M` (m). */
export const FADE_START_M = 0.75 * MAX_HEAR_M;
/** A non-member at or within this distance enters the interest set (m). */
export const INTEREST_ENTER_M = 110;
/** A member stays while at or within this distance and leaves beyond it (m). */
export const INTEREST_EXIT_M = 125;

/** Straight-line distance in metres between two world positions; all three axes count. */
export function worldDistanceM(a: WorldPosition, b: WorldPosition): number {
  const dx = (a.x - b.x) * UNITS_TO_METRES;
  const dy = (a.y - b.y) * UNITS_TO_METRES;
  const dz = (a.z - b.z) * UNITS_TO_METRES;
  return Math.sqrt(dx * dx + dy * dy + dz * dz);
}

/**
 * Loudness factor in [0, 1] for a distance in metres. The conditions are checked in the Part's
 * order, so the curve jumps up just beyond 12 m and has no fade at exactly 75 m.
 */
export function distanceGain(d: number): number {
  if (d <= 0) return 1;
  if (d >= MAX_HEAR_M) return 0;
  if (d <= NEAR_SHELF_M) return 1 - NEAR_SHELF_DROP * (d / NEAR_SHELF_M);
  const e = NEAR_SHELF_M / (NEAR_SHELF_M + FAR_ROLLOFF * (d - NEAR_SHELF_M));
  if (d > FADE_START_M) {
    const a = (d - FADE_START_M) / (MAX_HEAR_M - FADE_START_M);
    return Math.max(0, e * (1 - a));
  }
  return Math.min(1, Math.max(0, e));
}
