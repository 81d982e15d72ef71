import { clampVolume, type ClientSettings } from './settings';

type VolumeFields = Pick<ClientSettings, 'playerVolumes' | 'mutedPlayers'>;

/** Whether `steamId` was muted with the row's speaker button. */
export function isPlayerMuted(settings: VolumeFields, steamId: string): boolean {
  return Object.hasOwn(settings.mutedPlayers, steamId);
}

/**
 * Mutes or unmutes one player. Muting keeps the volume the player had (1 when never set) and
 * sets it to 0; unmuting brings that volume back. Returns the new fields and the volume to apply.
 */
export function toggleMute(
  settings: VolumeFields,
  steamId: string,
): VolumeFields & { volume: number } {
  const mutedPlayers = { ...settings.mutedPlayers };
  const playerVolumes = { ...settings.playerVolumes };
  let volume: number;
  if (isPlayerMuted(settings, steamId)) {
    volume = clampVolume(mutedPlayers[steamId], 1);
    delete mutedPlayers[steamId];
  } else {
    const previous = clampVolume(playerVolumes[steamId], 1);
    // A player already at 0 comes back at full volume: unmuting must make them audible.
    mutedPlayers[steamId] = previous > 0 ? previous : 1;
    volume = 0;
  }
  playerVolumes[steamId] = volume;
  return { playerVolumes, mutedPlayers, volume };
}

/** A slider moved: the player is no longer muted (the new volume is the one they want). */
export function volumeChanged(
  settings: VolumeFields,
  steamId: string,
  volume: number,
): VolumeFields {
  const mutedPlayers = { ...settings.mutedPlayers };
  delete mutedPlayers[steamId];
  return { playerVolumes: { ...settings.playerVolumes, [steamId]: volume }, mutedPlayers };
}
