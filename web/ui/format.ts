import { idLabel } from '../services/shownNames';

/**
 * Number texts of the read-outs: the nearest value with the given decimals, a tie going away
 * from zero; a negative number that comes out as zero keeps its minus sign ("-0").
 */
export function formatFixed(value: number, decimals = 0): string {
  return value.toFixed(decimals);
}

/** A fraction as a whole percentage without the sign: 0.061 → "6". */
export function formatPercent(fraction: number): string {
  return formatFixed(fraction * 100);
}

/** An azimuth as " (+90°)" / " (-45°)": a plus sign for values of 0 and above. */
export function formatAzimuth(azimuthDeg: number): string {
  return ` (${azimuthDeg >= 0 ? '+' : ''}${formatFixed(azimuthDeg)}°)`;
}

/**
 * The label of a nearby player: the name when set; for an id longer than 10 characters "…" and
 * its last 6 characters; else the whole id.
 */
export function nearbyLabel(player: { steamId: string; name?: string | null }): string {
  return player.name || idLabel(player.steamId);
}

/** The heading of the user card: the trimmed persona name, else the Steam id, else "Player". */
export function displayName(user: { steam_id?: string; persona_name?: string }): string {
  const name = user.persona_name?.trim();
  if (name) return name;
  if (user.steam_id) return user.steam_id;
  return 'Player';
}
