import type { NearbyPlayer } from '../voice';

/**
 * The line beside the talk button: how many players in the voice room can hear the local one, and
 * whether the microphone rests because nobody is in reach.
 */
export function hearersText(count: number, micResting = false): string {
  if (micResting) return 'Mikrofon ruht – niemand in Hörweite';
  if (count <= 0) return 'Niemand in Hörweite';
  return `Hörbar für ${count} Spieler`;
}

/** The same line while whispering: who is within the whisper range. */
export function whisperText(count: number): string {
  return `Flüstern – hörbar für ${Math.max(0, count)} Spieler`;
}

/**
 * How loud a nearby player actually reaches the ears: distance gain × their volume (`gain`)
 * × the master volume, as a whole percentage, or "nicht hörbar" when nothing arrives.
 */
export function heardText(gain: number, masterVolume: number): string {
  const heard = gain * masterVolume;
  if (!(heard > 0)) return 'nicht hörbar';
  return `hörbar ${Math.max(1, Math.round(heard * 100))}%`;
}

/** Nearest first, players without a known distance last; equal distances keep their order. */
export function sortedByDistance(players: readonly NearbyPlayer[]): NearbyPlayer[] {
  return [...players].sort((a, b) => {
    if (a.distM === null) return b.distM === null ? 0 : 1;
    if (b.distM === null) return -1;
    return a.distM - b.distM;
  });
}
