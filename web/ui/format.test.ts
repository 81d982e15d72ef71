import { describe, expect, it } from 'vitest';
import { displayName, formatAzimuth, formatFixed, formatPercent, nearbyLabel } from './format';

describe('number formatting of the read-outs', () => {
  it.each<[number, number, string]>([
    [2.5, 0, '3'],
    [-2.5, 0, '-3'],
    [12.25, 1, '12.3'],
    [-12.25, 1, '-12.3'],
    [-0.4, 0, '-0'],
    [-0.04, 1, '-0.0'],
    [0.4, 0, '0'],
    [1234.56, 1, '1234.6'],
    [-7, 1, '-7.0'],
  ])('%d with %d decimals → %s', (value, decimals, text) => {
    expect(formatFixed(value, decimals)).toBe(text);
  });

  it.each<[number, string]>([
    [0.06, '6'],
    [0.776, '78'],
    [1.5, '150'],
    [0, '0'],
  ])('fraction %d shows as %s %%', (fraction, text) => {
    expect(formatPercent(fraction)).toBe(text);
  });

  it.each<[number, string]>([
    [90, ' (+90°)'],
    [-45, ' (-45°)'],
    [0, ' (+0°)'],
    [-0.3, ' (-0°)'],
    [179.5, ' (+180°)'],
  ])('azimuth %d → "%s"', (azimuth, text) => {
    expect(formatAzimuth(azimuth)).toBe(text);
  });
});

describe('labels', () => {
  it.each([
    [{ steamId: '76561198000123456', name: 'Rex' }, 'Rex'],
    [{ steamId: '76561198000123456' }, '…123456'],
    [{ steamId: '76561198000123456', name: null }, '…123456'],
    [{ steamId: '1234567890' }, '1234567890'],
    [{ steamId: '12345678901' }, '…678901'],
    [{ steamId: 'bot-1' }, 'bot-1'],
  ])('nearby player %j is labelled %s', (player, label) => {
    expect(nearbyLabel(player)).toBe(label);
  });

  it.each([
    [{ steam_id: '7656', persona_name: '  Anna  ' }, 'Anna'],
    [{ steam_id: '7656', persona_name: '   ' }, '7656'],
    [{ steam_id: '7656' }, '7656'],
    [{ steam_id: '', persona_name: '' }, 'Player'],
    [{}, 'Player'],
  ])('user %j is headed %s', (user, heading) => {
    expect(displayName(user)).toBe(heading);
  });
});
