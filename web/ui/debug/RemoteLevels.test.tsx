// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { RemoteLevel } from '../voice/sessionApi';
import { RemoteLevels, remoteLine } from './RemoteLevels';

const remote = (over: Partial<RemoteLevel>): RemoteLevel => ({
  identity: '76561199000000001',
  name: null,
  level: 0,
  distM: 20.4,
  gain: 0.776,
  direction: null,
  azimuthDeg: null,
  ...over,
});

afterEach(cleanup);

describe('remote level lines', () => {
  it.each<[Partial<RemoteLevel>, string]>([
    [{}, '76561199000000001 · 20 m · gain 78%'],
    [{ distM: null, gain: 0 }, '76561199000000001 · noch keine Position'],
    [{ direction: 'left', azimuthDeg: 90 }, '76561199000000001 · 20 m · gain 78% · left (+90°)'],
    [
      { direction: 'behind', azimuthDeg: -45 },
      '76561199000000001 · 20 m · gain 78% · behind (-45°)',
    ],
    [{ direction: 'ahead', azimuthDeg: 0 }, '76561199000000001 · 20 m · gain 78% · ahead (+0°)'],
    [{ direction: 'ahead' }, '76561199000000001 · 20 m · gain 78% · ahead'],
    [{ name: 'Rex' }, 'Rex · 20 m · gain 78%'],
    [{ name: '  ' }, '76561199000000001 · 20 m · gain 78%'],
  ])('%j → %s', (over, line) => {
    expect(remoteLine(remote(over))).toBe(line);
  });
});

describe('RemoteLevels', () => {
  it.each([
    [0.05, '5%', 'rgba(31, 143, 90, 0.333)'],
    [0.051, '5%', 'rgb(61, 214, 140)'],
    [1, '100%', 'rgb(61, 214, 140)'],
    [1.4, '100%', 'rgb(61, 214, 140)'],
  ])('a level of %d fills %s in %s', (level, width, colour) => {
    render(<RemoteLevels levels={[remote({ level })]} spatial3d={false} />);
    const fill = document.querySelector<HTMLElement>('.level-fill')!;
    expect(fill.style.width).toBe(width);
    expect(fill.style.background).toBe(colour);
  });

  it.each([
    [true, 'Remotes — Pegel / Distanz / Gain / Richtung:'],
    [false, 'Remotes — Pegel / Distanz / Gain:'],
  ])('with panning %s the header reads "%s"', (spatial3d, header) => {
    render(<RemoteLevels levels={[]} spatial3d={spatial3d} />);
    expect(screen.getByText(header)).toBeTruthy();
    expect(
      screen.getByText('Noch keine Remote-Tracks — Freund verbindet Voice + PTT.'),
    ).toBeTruthy();
  });
});
