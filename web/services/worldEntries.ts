/**
 * Which world-frame entries the client can use. One broken entry must not cost the whole frame:
 * the voice engine and the read-outs would otherwise stop following everybody else.
 */
import type { WorldPlayer, WorldPosition } from './world';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function isPosition(value: unknown): value is WorldPosition {
  return (
    isRecord(value) &&
    Number.isFinite(value.x) &&
    Number.isFinite(value.y) &&
    Number.isFinite(value.z)
  );
}

/**
 * A usable entry: a non-empty string `steam_id`, a `position` of three finite numbers, and a
 * `name` that is a string when present. Other members are carried along unread.
 */
export function isWorldPlayer(value: unknown): value is WorldPlayer {
  if (!isRecord(value)) return false;
  if (typeof value.steam_id !== 'string' || value.steam_id === '') return false;
  if (!isPosition(value.position)) return false;
  return value.name === undefined || typeof value.name === 'string';
}

/** The usable entries, in frame order; the list itself when every entry is usable. */
export function validPlayers(entries: readonly unknown[]): WorldPlayer[] {
  if (entries.every(isWorldPlayer)) return entries as WorldPlayer[];
  return entries.filter(isWorldPlayer);
}
