// @vitest-environment jsdom
import { cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setStoredToken } from '../../services/api';
import { defaultSettings, saveSettings } from '../../services/settings';
import { AppShell } from '../AppShell';
import { RemoteLevels } from '../debug/RemoteLevels';
import { fakeShellDeps } from '../test-support/fakeShellDeps';
import { NearbyList } from './NearbyList';

/** A name with a right-to-left override: unisolated, it would reverse the text after it. */
const RLO_NAME = 'Rex\u202Eevil';
const RLO_ID = '7656119\u202E9000000001';

afterEach(cleanup);
beforeEach(() => localStorage.clear());

/** The `<bdi>` holding exactly `text`, and the text of its row outside it. */
function isolated(text: string, row: string) {
  const bdi = [...document.querySelectorAll('bdi')].find((el) => el.textContent === text);
  expect(bdi, `a <bdi> holding ${JSON.stringify(text)}`).toBeDefined();
  const container = bdi!.closest(row)!;
  const outside = [...container.childNodes].flatMap(function walk(node): string[] {
    if (node === bdi) return [];
    if (node.nodeType === Node.TEXT_NODE) return [node.textContent ?? ''];
    return [...node.childNodes].flatMap(walk);
  });
  expect(outside.join('')).not.toContain('\u202E');
  return outside.join('');
}

describe('player names are isolated from the text around them', () => {
  it('in the nearby list', () => {
    render(
      <NearbyList
        players={[
          {
            steamId: '1',
            name: RLO_NAME,
            distM: 20,
            volume: 1,
            hasAudio: false,
            talking: false,
            gain: 0.5,
          },
        ]}
        settings={{ masterVolume: 1, mutedPlayers: {}, playerVolumes: {} }}
        onVolume={() => undefined}
        onToggleMute={() => undefined}
      />,
    );
    expect(isolated(RLO_NAME, '.nearby-head')).toBe(' · still20 m · hörbar 50%');
  });

  it('in the remote levels of the debug read-outs', () => {
    const level = {
      identity: RLO_ID,
      name: null,
      level: 0,
      distM: 20,
      gain: 0.5,
      direction: null,
      azimuthDeg: null,
    };
    render(<RemoteLevels levels={[level]} spatial3d={false} />);
    expect(isolated(RLO_ID, '.remote-level')).toBe(' · 20 m · gain 50%');
  });

  it('in the user card, persona name and the debug id line', async () => {
    saveSettings({ ...defaultSettings(), onboardingComplete: true, debug: true });
    setStoredToken('client-token');
    const fake = fakeShellDeps({ steam_id: RLO_ID, persona_name: RLO_NAME });
    render(<AppShell deps={fake.deps} />);
    await screen.findByRole('heading', { name: RLO_NAME });
    expect(isolated(RLO_NAME, 'h2')).toBe('');
    expect(isolated(RLO_ID, 'p')).toBe('');
  });
});
