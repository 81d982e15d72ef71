import { HttpError } from '../http/errors.js';
import { normaliseName } from '../store/playerName.js';
import { groundHeightCm } from '../world/terrain.js';
import type { Position } from '../world/types.js';

// 100 km either way is far beyond any game map; anything larger is a unit mistake.
const maxCoordinateCm = 10_000_000;

function coordinate(value: unknown, axis: string): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || Math.abs(value) > maxCoordinateCm) {
    throw new HttpError(400, `position.${axis} must be a finite number of centimetres`);
  }
  return value;
}

/** A position in centimetres; a missing y puts the player on the ground. */
export function parsePosition(value: unknown): Position {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    throw new HttpError(400, 'position must be an object with x, y and z');
  }
  const p = value as Record<string, unknown>;
  const x = coordinate(p.x, 'x');
  const z = coordinate(p.z, 'z');
  const y = p.y === undefined ? groundHeightCm(x, z) : coordinate(p.y, 'y');
  return { x, y, z };
}

// As long as the approval form lets a name be.
const maxNameLength = 64;

/** A player name in the form it is kept and shown in (see playerName.ts). */
export function parsePlayerName(raw: string): string {
  const name = normaliseName(raw);
  if (name === '') throw new HttpError(400, 'player name has no visible characters');
  if (name.length > maxNameLength)
    throw new HttpError(400, `player name must be 1 to ${maxNameLength} characters`);
  return name;
}

export function parseSeconds(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value < 0 || value > 31_536_000) {
    throw new HttpError(400, 'seconds must be a number from 0 to one year');
  }
  return value;
}
