// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setStoredToken } from '../../services/api';
import { defaultSettings, loadSettings, saveSettings } from '../../services/settings';
import { AppShell } from '../AppShell';
import { fakeShellDeps, testUser } from '../test-support/fakeShellDeps';

const me = { steam_id: testUser.steam_id, position: { x: 0, y: 0, z: 0 } };

async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const button = (name: string) => screen.queryByRole('button', { name }) as HTMLButtonElement;

async function connected(over: Partial<ReturnType<typeof defaultSettings>> = {}) {
  saveSettings({ ...defaultSettings(), onboardingComplete: true, ...over });
  setStoredToken('client-token');
  const fake = fakeShellDeps();
  render(<AppShell deps={fake.deps} />);
  await advance();
  act(() => fake.world.onFrame?.({ players: [me] }));
  expect(button('Flüstern').disabled).toBe(true);
  fireEvent.click(button('Voice verbinden'));
  await advance();
  return { fake, session: fake.sessions[0]! };
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('whispering on the main screen', () => {
  it('the toggle switches the session and the line says who hears the whisper', async () => {
    const { session } = await connected();
    expect(button('Flüstern').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(button('Flüstern'));
    await advance();
    expect(session.whisper.setWhisperOn).toHaveBeenLastCalledWith(true);
    expect(button('Flüstern').getAttribute('aria-pressed')).toBe('true');

    act(() => session.state.set({ whispering: true, whisperHearers: 2, hearers: 5 }));
    expect(screen.getByRole('status').textContent).toBe('Flüstern – hörbar für 2 Spieler');
    act(() => session.state.set({ whispering: false }));
    expect(screen.getByRole('status').textContent).toBe('Hörbar für 5 Spieler');

    fireEvent.click(button('Flüstern'));
    await advance();
    expect(session.whisper.setWhisperOn).toHaveBeenLastCalledWith(false);
  });

  it('a room joined anew starts whispering when the toggle is on, with the stored range', async () => {
    const { fake, session } = await connected({ whisperRangeM: 7 });
    fireEvent.click(button('Flüstern'));
    act(() => session.emit({ kind: 'dropped', reason: 'SERVER_SHUTDOWN' }));
    await advance(1000);
    const rejoined = fake.sessions.at(-1)!;
    expect(rejoined).not.toBe(session);
    expect(rejoined.connect).toHaveBeenCalledWith(
      expect.any(String),
      expect.any(String),
      testUser.steam_id,
      expect.objectContaining({ whisper: true, whisperRangeM: 7 }),
    );
  });

  it('holds the whisper key in this window, with the release delay, until voice is down', async () => {
    const { session } = await connected({ whisperShortcut: 'F9', pttReleaseDelayMs: 150 });
    const hold = session.whisper.setWhisperKey;
    fireEvent.keyDown(window, { key: 'F9', code: 'F9' });
    await advance();
    expect(hold.mock.calls).toEqual([[true]]);
    fireEvent.keyUp(window, { key: 'F9', code: 'F9' });
    await advance(149);
    expect(hold.mock.calls).toEqual([[true]]);
    await advance(1);
    expect(hold.mock.calls).toEqual([[true], [false]]);
    // Once voice is down the key is no longer watched.
    fireEvent.click(button('Voice trennen'));
    await advance();
    fireEvent.keyDown(window, { key: 'F9', code: 'F9' });
    await advance();
    expect(hold.mock.calls).toEqual([[true], [false]]);
  });

  it('binds no whisper key while none is recorded', async () => {
    const { session } = await connected({ whisperShortcut: '' });
    fireEvent.keyDown(window, { key: 'F9', code: 'F9' });
    await advance(500);
    expect(session.whisper.setWhisperKey).not.toHaveBeenCalled();
  });

  it('a new whisper range from the settings reaches the running session and the store', async () => {
    const { session } = await connected();
    fireEvent.click(screen.getByRole('button', { name: /Einstellungen/ }));
    fireEvent.change(screen.getByRole('slider', { name: 'Flüsterweite' }), {
      target: { value: '20' },
    });
    expect(session.whisper.setWhisperRange).toHaveBeenLastCalledWith(20);
    expect(loadSettings().whisperRangeM).toBe(20);
  });
});
