/**
 * The simulated players. Each has a fixed Steam id and a voice of its own, so a listener can
 * tell them apart: an espeak-ng voice for its phrase and a tone frequency.
 */
export interface RosterEntry {
  steamId: string;
  name: string;
  espeakVoice: string;
  toneHz: number;
}

const names = [
  ['Aldric', 'de+m3'],
  ['Brenna', 'de+f2'],
  ['Corvin', 'de+m1'],
  ['Dagny', 'de+f4'],
  ['Eskil', 'de+m5'],
  ['Freya', 'de+f1'],
  ['Gunnar', 'de+m7'],
  ['Hilde', 'de+f3'],
  ['Ivar', 'de+m2'],
  ['Jorun', 'de+f5'],
  ['Ketil', 'de+m4'],
  ['Liv', 'de+m6'],
] as const;

const simIdBase = 76561199000000000n;

// A fifth of an octave apart: each bot's tone is plainly its own.
function toneFor(index: number): number {
  return Math.round(220 * 2 ** (index / 5));
}

/** Entry for the index-th simulated player; past the named ones, plain numbered bots. */
export function rosterEntry(index: number): RosterEntry {
  const named = names[index];
  return {
    steamId: (simIdBase + BigInt(index + 1)).toString(),
    name: named ? named[0] : `Bot ${index + 1}`,
    espeakVoice: named ? named[1] : 'de',
    toneHz: toneFor(index),
  };
}

export const namedRosterSize = names.length;

/** Index of a simulated player's Steam id, or undefined for any other id. */
export function rosterIndex(steamId: string): number | undefined {
  if (!/^\d{17}$/.test(steamId)) return undefined;
  const offset = BigInt(steamId) - simIdBase - 1n;
  return offset >= 0n && offset < 100_000n ? Number(offset) : undefined;
}
