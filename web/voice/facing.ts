import type { WorldPosition } from '../services/world';
import { UNITS_TO_METRES } from './distance';
import { type Heading, type RelativePlacement, toAudioRelative } from './panning';

/** samples older than this are dropped (ms), except the newest two. */
export const FACING_WINDOW_MS = 600;
/** Samples that always remain, however old. */
export const FACING_MIN_SAMPLES = 2;
/** Minimum horizontal travel between the oldest and newest sample for a new heading (m). */
export const FACING_MIN_TRAVEL_M = 0.4;

export interface FacingSample {
  /** `performance.now()` time stamp (ms). */
  t: number;
  /** A copy of the position at that time. */
  p: WorldPosition;
}

/** Estimates the local player's heading on the x–z plane from recent movement. */
export class FacingTracker {
  history: FacingSample[] = [];
  /** Unit heading; the initial heading is +x. */
  facing: Heading = { fx: 1, fz: 0 };
  /** True once a heading has been derived from movement; never returns to false. */
  ready = false;

  update(position: WorldPosition, now: number = performance.now()): void {
    const history = this.history;
    history.push({ t: now, p: { x: position.x, y: position.y, z: position.z } });
    let drop = 0;
    while (
      history.length - drop > FACING_MIN_SAMPLES &&
      history[drop]!.t < now - FACING_WINDOW_MS
    ) {
      drop++;
    }
    if (drop > 0) history.splice(0, drop);
    if (history.length < FACING_MIN_SAMPLES) return;
    const oldest = history[0]!.p;
    const newest = history[history.length - 1]!.p;
    const dx = (newest.x - oldest.x) * UNITS_TO_METRES;
    const dz = (newest.z - oldest.z) * UNITS_TO_METRES;
    const m = Math.sqrt(dx * dx + dz * dz);
    if (m >= FACING_MIN_TRAVEL_M) {
      this.facing = { fx: dx / m, fz: dz / m };
      this.ready = true;
    }
  }

  /** Placement of `source` relative to `listener` under the current heading; changes nothing. */
  toAudioRelative(listener: WorldPosition, source: WorldPosition): RelativePlacement {
    return toAudioRelative(this.facing, listener, source);
  }
}
