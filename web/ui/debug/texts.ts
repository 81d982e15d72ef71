import { normaliseName } from '../../services/playerName';
import type { ClientSettings } from '../../services/settings';
import type { WorldPlayer } from '../../services/world';
import { worldDistanceM } from '../../voice/distance';
import { formatShortcut } from '../ptt';
import { formatAzimuth, formatFixed, formatPercent } from '../format';
import type { TestSpeakerApi } from '../voice';

export const NO_ONE_IN_INTEREST = 'No one in interest (spawn as a dino, or nobody nearby)';
export const WORLD_RECONNECTING = 'World stream reconnecting…';
export const NO_SPEAKER_POSITION =
  'No position for you yet — spawn as a dino in Evrima first, wait for world list, then try again.';

const DOT = '  ·  ';

/**
 * The world list of debug mode: a header line, then two lines per player (name, else id, with "you" or the
 * distance to the own entry; the position with one decimal).
 */
export function buildWorldText(
  players: readonly WorldPlayer[],
  ownSteamId: string | undefined,
  audioMembers: number | null,
): string {
  const own = players.find((p) => p.steam_id === ownSteamId);
  let header = `SSE slim: ${players.length} in interest`;
  if (audioMembers !== null) header += ` · audio sub ${audioMembers}`;
  if (players.length === 0) return `${header}\n${NO_ONE_IN_INTEREST}`;
  const lines = players.flatMap((player) => {
    // Names read better than ids; the id stands in only while no name is known.
    let first = normaliseName(player.name) || player.steam_id;
    if (player === own) first += `${DOT}you`;
    else if (own) first += `${DOT}${formatFixed(worldDistanceM(own.position, player.position))} m`;
    const { x, y, z } = player.position;
    const second = `  pos ${[x, y, z].map((v) => formatFixed(v, 1)).join(', ')}`;
    return [first, second];
  });
  return `${header}\n${lines.join('\n')}`;
}

function wholeCoordinates(p: { x: number; y: number; z: number }): string {
  return `  ${[p.x, p.y, p.z].map((v) => formatFixed(v)).join(', ')}`;
}

/** The speaker text right after the tone was pinned. */
export function speakerStartedText(
  position: { x: number; y: number; z: number },
  spatial3d: boolean,
): string {
  return [
    'Mock speaker pinned at',
    wholeCoordinates(position),
    `3D pan ${spatial3d ? 'ON' : 'OFF'} (same Settings toggle as live voice).`,
  ].join('\n');
}

/** The speaker text rebuilt from its read-outs on every frame while it plays. */
export function buildSpeakerText(speaker: TestSpeakerApi): string {
  const distance = speaker.distanceM();
  const lines = [
    'Mock speaker pinned at',
    speaker.pinnedPos ? wholeCoordinates(speaker.pinnedPos) : '  ?',
    `You are ${distance == null ? '?' : formatFixed(distance)} m away · gain ${formatPercent(speaker.currentGain() ?? 0)}%`,
  ];
  if (speaker.isSpatial3d()) {
    const azimuth = speaker.azimuthDeg();
    lines.push(
      `Direction: ${speaker.directionLabel()}${azimuth == null ? '' : formatAzimuth(azimuth)}`,
      speaker.facingReady()
        ? 'Facing: from how you move (stand still keeps last heading)'
        : 'Facing: not locked yet — walk/fly ~1 m in a straight line',
    );
  } else {
    lines.push('3D pan OFF — falloff only (centered; toggle in Settings)');
  }
  lines.push('(solo test — same Settings toggle as real player voice)');
  return lines.join('\n');
}

/** The four lines appended to the status text after a successful connect in debug mode. */
export function connectDetails(
  token: { url: string; room?: string },
  settings: ClientSettings,
  inDesktopHost: boolean,
): string {
  const talk =
    settings.talkMode === 'vad'
      ? `Talk: VAD thr ${formatPercent(settings.vadThreshold)}%`
      : `PTT: hold ${formatShortcut(settings.pttShortcut)}`;
  return [
    '',
    `url=${token.url}`,
    `room=${token.room ?? ''}`,
    `Proximity: falloff 0–100m · 3D pan ${settings.spatial3d ? 'ON' : 'OFF'}`,
    `${talk}${inDesktopHost ? ' (global)' : ' (this window)'}`,
  ].join('\n');
}
