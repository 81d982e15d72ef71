import type { Random } from './random.js';
import { groundHeightCm, round1 } from './terrain.js';
import { cmPerM, type Position } from './types.js';

/** How one simulated player roams around its home area (metres on the ground plane). */
export interface Wanderer {
  homeX: number;
  homeZ: number;
  radiusM: number;
  targetX: number;
  targetZ: number;
  speedMps: number;
  restS: number;
}

export function newWanderer(homeXM: number, homeZM: number, radiusM: number): Wanderer {
  return {
    homeX: homeXM,
    homeZ: homeZM,
    radiusM,
    targetX: homeXM,
    targetZ: homeZM,
    speedMps: 0,
    restS: 0,
  };
}

// Mostly walking pace for a mid-sized dinosaur, now and then a trot, with pauses between legs.
function pickLeg(w: Wanderer, rng: Random): void {
  const angle = rng.between(0, 2 * Math.PI);
  const dist = Math.sqrt(rng.next()) * w.radiusM;
  w.targetX = w.homeX + Math.cos(angle) * dist;
  w.targetZ = w.homeZ + Math.sin(angle) * dist;
  w.speedMps = rng.next() < 0.2 ? rng.between(4, 7) : rng.between(1.2, 2.2);
}

/** Moves `pos` (centimetres) along the current leg for dtS seconds. */
export function stepWanderer(w: Wanderer, pos: Position, dtS: number, rng: Random): Position {
  if (w.restS > 0) {
    w.restS = Math.max(0, w.restS - dtS);
    if (w.restS === 0) pickLeg(w, rng);
    return pos;
  }
  const xM = pos.x / cmPerM;
  const zM = pos.z / cmPerM;
  const dx = w.targetX - xM;
  const dz = w.targetZ - zM;
  const remaining = Math.hypot(dx, dz);
  const stride = w.speedMps * dtS;
  if (remaining <= stride || w.speedMps === 0) {
    w.restS = rng.next() < 0.5 ? rng.between(1, 6) : 0.01;
    return placeAt(w.targetX, w.targetZ);
  }
  return placeAt(xM + (dx / remaining) * stride, zM + (dz / remaining) * stride);
}

/** After a player was put somewhere by hand it roams around that spot instead of walking back. */
export function rehome(w: Wanderer, pos: Position): void {
  w.homeX = pos.x / cmPerM;
  w.homeZ = pos.z / cmPerM;
  w.targetX = w.homeX;
  w.targetZ = w.homeZ;
  w.restS = 2;
}

export function placeAt(xM: number, zM: number): Position {
  const x = round1(xM * cmPerM);
  const z = round1(zM * cmPerM);
  return { x, y: groundHeightCm(x, z), z };
}
