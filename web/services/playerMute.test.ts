import { describe, expect, it } from 'vitest';
import { isPlayerMuted, toggleMute, volumeChanged } from './playerMute';

type Fields = { playerVolumes: Record<string, number>; mutedPlayers: Record<string, number> };

describe('toggleMute', () => {
  it.each<[string, Fields, Fields & { volume: number }]>([
    [
      'mutes a player at their volume, remembering it',
      { playerVolumes: { a: 0.6, b: 1.2 }, mutedPlayers: {} },
      { playerVolumes: { a: 0, b: 1.2 }, mutedPlayers: { a: 0.6 }, volume: 0 },
    ],
    [
      'mutes a player never set, remembering full volume',
      { playerVolumes: {}, mutedPlayers: {} },
      { playerVolumes: { a: 0 }, mutedPlayers: { a: 1 }, volume: 0 },
    ],
    [
      'a player already at 0 comes back at full volume',
      { playerVolumes: { a: 0 }, mutedPlayers: {} },
      { playerVolumes: { a: 0 }, mutedPlayers: { a: 1 }, volume: 0 },
    ],
    [
      'unmutes to the remembered volume',
      { playerVolumes: { a: 0, b: 0.3 }, mutedPlayers: { a: 1.4, b: 0.3 } },
      { playerVolumes: { a: 1.4, b: 0.3 }, mutedPlayers: { b: 0.3 }, volume: 1.4 },
    ],
  ])('%s', (_name, before, after) => {
    const copy = structuredClone(before);
    expect(toggleMute(before, 'a')).toEqual(after);
    expect(before).toEqual(copy);
  });

  it('mute then unmute gives back the earlier volume', () => {
    const start = { playerVolumes: { a: 0.45 }, mutedPlayers: {} };
    const muted = toggleMute(start, 'a');
    expect(isPlayerMuted(muted, 'a')).toBe(true);
    const back = toggleMute(muted, 'a');
    expect(isPlayerMuted(back, 'a')).toBe(false);
    expect(back.volume).toBe(0.45);
    expect(back.playerVolumes).toEqual({ a: 0.45 });
  });
});

describe('volumeChanged', () => {
  it('moving the slider of a muted player ends the mute at the new volume', () => {
    const muted = { playerVolumes: { a: 0 }, mutedPlayers: { a: 0.8 } };
    expect(volumeChanged(muted, 'a', 0.5)).toEqual({
      playerVolumes: { a: 0.5 },
      mutedPlayers: {},
    });
  });
});
