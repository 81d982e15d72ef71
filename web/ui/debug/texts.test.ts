import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../../services/settings';
import type { WorldPlayer } from '../../services/world';
import type { TestSpeakerApi } from '../voice/sessionApi';
import { buildSpeakerText, buildWorldText, connectDetails } from './texts';

const at = (steam_id: string, x: number, y: number, z: number): WorldPlayer => ({
  steam_id,
  position: { x, y, z },
});

describe('buildWorldText', () => {
  const frame = [at('me', 0, 0, 0), at('near', 1200, 0, 500), at('far', -3000.06, 10.04, 4000)];

  it('marks the own entry, gives the others whole metres and positions with one decimal', () => {
    expect(buildWorldText(frame, 'me', null)).toBe(
      [
        'SSE slim: 3 in interest',
        'me  ·  you',
        '  pos 0.0, 0.0, 0.0',
        'near  ·  13 m',
        '  pos 1200.0, 0.0, 500.0',
        'far  ·  50 m',
        '  pos -3000.1, 10.0, 4000.0',
      ].join('\n'),
    );
  });

  it('shows no distances without the own entry', () => {
    expect(buildWorldText(frame.slice(1), 'me', null).split('\n')).toEqual([
      'SSE slim: 2 in interest',
      'near',
      '  pos 1200.0, 0.0, 500.0',
      'far',
      '  pos -3000.1, 10.0, 4000.0',
    ]);
  });

  it.each([
    [null, 'SSE slim: 0 in interest\nNo one in interest (spawn as a dino, or nobody nearby)'],
    [
      2,
      'SSE slim: 0 in interest · audio sub 2\nNo one in interest (spawn as a dino, or nobody nearby)',
    ],
  ])('an empty frame with audio members %s', (members, text) => {
    expect(buildWorldText([], 'me', members)).toBe(text);
  });
});

function speaker(over: Partial<Record<keyof TestSpeakerApi, unknown>>): TestSpeakerApi {
  const values: Record<string, unknown> = {
    pinnedPos: { x: 100.4, y: -0.4, z: 2000.5 },
    distanceM: 12,
    currentGain: 0.3825,
    isSpatial3d: true,
    directionLabel: 'left',
    azimuthDeg: -45,
    facingReady: false,
    ...over,
  };
  const fn = (k: string) => () => values[k];
  return {
    active: true,
    pinnedPos: values.pinnedPos,
    distanceM: fn('distanceM'),
    currentGain: fn('currentGain'),
    isSpatial3d: fn('isSpatial3d'),
    directionLabel: fn('directionLabel'),
    azimuthDeg: fn('azimuthDeg'),
    facingReady: fn('facingReady'),
  } as unknown as TestSpeakerApi;
}

describe('buildSpeakerText', () => {
  it('with panning on shows the direction and the facing state', () => {
    expect(buildSpeakerText(speaker({})).split('\n')).toEqual([
      'Mock speaker pinned at',
      '  100, -0, 2001',
      'You are 12 m away · gain 38%',
      'Direction: left (-45°)',
      'Facing: not locked yet — walk/fly ~1 m in a straight line',
      '(solo test — same Settings toggle as real player voice)',
    ]);
  });

  it('with panning off says so; an unknown distance reads "?"', () => {
    const lines = buildSpeakerText(speaker({ isSpatial3d: false, distanceM: null })).split('\n');
    expect(lines[2]).toBe('You are ? m away · gain 38%');
    expect(lines[3]).toBe('3D pan OFF — falloff only (centered; toggle in Settings)');
    expect(lines).toHaveLength(5);
  });

  it('leaves out the azimuth when there is none', () => {
    const lines = buildSpeakerText(speaker({ azimuthDeg: null, facingReady: true })).split('\n');
    expect(lines.slice(3, 5)).toEqual([
      'Direction: left',
      'Facing: from how you move (stand still keeps last heading)',
    ]);
  });
});

describe('connectDetails', () => {
  const token = { url: 'ws://127.0.0.1:7880', room: 'brakmoor' };
  it.each([
    [{ talkMode: 'vad' as const }, true, 'Talk: VAD thr 6% (global)'],
    [{ pttShortcut: 'Control+Shift+R' }, false, 'PTT: hold Ctrl + Shift + R (this window)'],
  ])('ends with the talk line for %j', (over, inHost, talkLine) => {
    const text = connectDetails(token, { ...defaultSettings(), ...over }, inHost);
    expect(text.split('\n')).toEqual([
      '',
      'url=ws://127.0.0.1:7880',
      'room=brakmoor',
      'Proximity: falloff 0–100m · 3D pan OFF',
      talkLine,
    ]);
  });
});
