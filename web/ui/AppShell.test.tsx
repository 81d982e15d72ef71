// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ConnectionError } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  defaultSettings,
  loadSettings,
  saveSettings,
  type ClientSettings,
} from '../services/settings';
import { ApiError, setStoredToken } from '../services/api';
import { errorText } from '../services/errors';
import { AppShell } from './AppShell';
import { fakeShellDeps, testUser, type FakeSession } from './test-support/fakeShellDeps';

function storeSettings(over: Partial<ClientSettings> = {}) {
  saveSettings({ ...defaultSettings(), onboardingComplete: true, ...over });
}

async function renderSignedIn(over: Partial<ClientSettings> = {}) {
  storeSettings(over);
  setStoredToken('client-token');
  const fake = fakeShellDeps();
  render(<AppShell deps={fake.deps} />);
  await screen.findByRole('heading', { name: 'Anna' });
  // The heading can show before the effect that opens the world stream has run.
  await waitFor(() => expect(fake.world.onFrame).not.toBeNull());
  return fake;
}

async function connect(fake: ReturnType<typeof fakeShellDeps>) {
  fireEvent.click(screen.getByRole('button', { name: 'Voice verbinden' }));
  await screen.findByRole('button', { name: 'Voice trennen' });
  return fake.sessions.at(-1)!;
}

const RATE_LIMITED = 'Zu viele Anfragen – bitte kurz warten und erneut versuchen.';

beforeEach(() => localStorage.clear());
afterEach(cleanup);

describe('AppShell screens', () => {
  it('shows the wizard on first start and the login card once it is finished', async () => {
    const fake = fakeShellDeps(null);
    render(<AppShell deps={fake.deps} />);
    expect(screen.getByRole('heading', { name: 'Willkommen bei den Brakmoor' })).toBeTruthy();
    for (let i = 0; i < 3; i++) fireEvent.click(screen.getByRole('button', { name: 'Weiter' }));
    fireEvent.click(screen.getByRole('button', { name: 'Einrichtung abschließen' }));
    expect(await screen.findByRole('button', { name: 'Anmelden' })).toBeTruthy();
    expect(loadSettings().onboardingComplete).toBe(true);
    expect(screen.queryByRole('button', { name: /Einstellungen/ })).toBeNull();
    expect(document.querySelector('.subtitle')?.textContent).toBe('Sprachchat · web');
  });

  it('heads the user card with the name and offers connecting with the talk button disabled', async () => {
    await renderSignedIn();
    const talk = screen.getByRole('button', { name: 'PTT (zuerst verbinden)' });
    expect((talk as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('button', { name: 'Einstellungen' })).toBeTruthy();
  });
});

describe('AppShell voice', () => {
  it('connects with the stored settings, hands over the latest players and binds the key', async () => {
    const fake = await renderSignedIn({ pttShortcut: 'F8', masterVolume: 0.8 });
    const frame = { players: [{ steam_id: testUser.steam_id, position: { x: 0, y: 0, z: 0 } }] };
    act(() => fake.world.onFrame?.(frame));
    const session = await connect(fake);
    expect(session.connect).toHaveBeenCalledWith(
      'ws://lk',
      'tok',
      testUser.steam_id,
      expect.objectContaining({ talkMode: 'ptt', masterVolume: 0.8, spatial3d: false }),
    );
    expect(session.updateWorld).toHaveBeenLastCalledWith(frame.players);
    await waitFor(() => expect(fake.bindings.map((b) => b.shortcut)).toEqual(['F8']));
    expect(screen.getByText('Verbunden · F8 halten zum Sprechen')).toBeTruthy();
    expect(screen.getByText('Niemand im Hörradius — erscheint automatisch bei Nähe.')).toBeTruthy();

    await act(async () => fake.bindings[0]!.onDown());
    expect(session.setPttHeld).toHaveBeenLastCalledWith(true);
    expect(screen.getByRole('button', { name: 'Am Sprechen…' }).className).toBe(
      'talk-button ptt-on',
    );
    await act(async () => fake.bindings[0]!.onUp());
    // The release delay keeps the last syllable: still open right after the release.
    expect(session.setPttHeld).toHaveBeenLastCalledWith(true);
    await vi.waitFor(() => expect(session.setPttHeld).toHaveBeenLastCalledWith(false));
  });

  it('starts one connection when "Voice verbinden" is pressed twice quickly', async () => {
    const fake = await renderSignedIn();
    const button = screen.getByRole('button', { name: 'Voice verbinden' });
    fireEvent.click(button);
    fireEvent.click(button);
    await screen.findByRole('button', { name: 'Voice trennen' });
    expect(fake.deps.createVoiceSession).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['only the notice for an error with words of no known kind', new Error('token refused'), null],
    ['the fixed fallback for a failure without a message', 'boom', 'voice connect failed'],
    ['what the notice does not say for a known kind', new ApiError('slow down', 429), RATE_LIMITED],
  ])('shows %s from a failed connect and releases the session', async (_n, failure, line) => {
    const fake = await renderSignedIn();
    fake.deps.fetchVoiceToken = () => Promise.reject(failure);
    fireEvent.click(screen.getByRole('button', { name: 'Voice verbinden' }));
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain(errorText('VOICE_CONNECT_NOTICE'));
    const errors = [...document.querySelectorAll('.card > p.error')].map((e) => e.textContent);
    expect(errors).toEqual(line ? [line] : []);
    expect(document.body.textContent).not.toMatch(/token refused|slow down/);
    expect(fake.sessions[0]!.disconnect).toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Voice verbinden' })).toBeTruthy();
  });

  it('offers "Erneut versuchen" after a failed connect, which connects again', async () => {
    const fake = await renderSignedIn();
    const fetchToken = fake.deps.fetchVoiceToken;
    fake.deps.fetchVoiceToken = () => Promise.reject(new Error('HTTP 503'));
    fireEvent.click(screen.getByRole('button', { name: 'Voice verbinden' }));
    expect(await screen.findByText(/^Voice-Verbindung fehlgeschlagen/)).toBeTruthy();
    fake.deps.fetchVoiceToken = fetchToken;
    fireEvent.click(screen.getByRole('button', { name: 'Erneut versuchen' }));
    await screen.findByRole('button', { name: 'Voice trennen' });
    expect(screen.queryByRole('button', { name: 'Erneut versuchen' })).toBeNull();
    expect(screen.queryByText(/^Voice-Verbindung fehlgeschlagen/)).toBeNull();
  });

  it.each([
    [
      'the voice server',
      ConnectionError.serverUnreachable('could not establish signal connection'),
      'Voice-Verbindung fehlgeschlagen. Server nicht erreichbar oder Zugang abgelehnt.',
    ],
    [
      'the media path when the server let the client in',
      ConnectionError.internal('could not establish pc connection'),
      'Sprachserver über UDP und TCP nicht erreichbar',
    ],
  ])('after a failed connect names %s, until a retry connects', async (_n, failure, notice) => {
    const fake = await renderSignedIn();
    const create = fake.deps.createVoiceSession;
    fake.deps.createVoiceSession = async (onStatus) => {
      const session = (await create(onStatus)) as FakeSession;
      session.connect.mockRejectedValueOnce(failure);
      return session;
    };
    fireEvent.click(screen.getByRole('button', { name: 'Voice verbinden' }));
    const alert = await screen.findByRole('alert');
    expect(alert.querySelector('.error')?.textContent).toBe(notice);
    fake.deps.createVoiceSession = create;
    fireEvent.click(screen.getByRole('button', { name: 'Erneut versuchen' }));
    await screen.findByRole('button', { name: 'Voice trennen' });
    expect(screen.queryByText(notice)).toBeNull();
  });

  it('a nearby slider moved to 150 stores 1.5 at once and shows 150% before the next poll', async () => {
    const fake = await renderSignedIn();
    const session = await connect(fake);
    session.nearby = [
      {
        steamId: '76561198000123456',
        name: null,
        distM: 12.4,
        volume: 1,
        hasAudio: false,
        talking: false,
        gain: 0.84,
      },
    ];
    const slider = await screen.findByRole('slider', { name: 'Lautstärke …123456' });
    expect(screen.getByText('12 m · hörbar 84%')).toBeTruthy();
    expect(document.querySelector('.nearby-volume')?.textContent).toBe('100%');
    expect(document.querySelector('.nearby-name')?.textContent).toBe('…123456 · still');
    fireEvent.change(slider, { target: { value: '150' } });
    expect(session.setPlayerVolume).toHaveBeenCalledWith('76561198000123456', 1.5);
    expect(loadSettings().playerVolumes).toEqual({ '76561198000123456': 1.5 });
    expect(document.querySelector('.nearby-volume')?.textContent).toBe('150%');
  });

  it('rebinds at once when the shortcut changes while connected', async () => {
    const fake = await renderSignedIn();
    await connect(fake);
    await waitFor(() => expect(fake.bindings).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'Einstellungen' }));
    fireEvent.click(screen.getByRole('button', { name: 'R' }));
    fireEvent.keyDown(window, { key: 'F9', code: 'F9' });
    await waitFor(() => expect(fake.bindings.map((b) => b.shortcut)).toEqual(['R', 'F9']));
    await waitFor(() => expect(fake.bindings[0]!.unbound).toBe(true));
    expect(loadSettings().pttShortcut).toBe('F9');
  });

  it('"Voice trennen" and "Abmelden" lead back to the login card without a token', async () => {
    const fake = await renderSignedIn();
    const session = await connect(fake);
    fireEvent.click(screen.getByRole('button', { name: 'Voice trennen' }));
    await screen.findByRole('button', { name: 'Voice verbinden' });
    expect(session.disconnect).toHaveBeenCalled();
    // A binding still being set up is let go as soon as it is ready.
    await waitFor(() => expect(fake.bindings[0]?.unbound).toBe(true));
    fireEvent.click(screen.getByRole('button', { name: 'Abmelden' }));
    await screen.findByRole('button', { name: 'Anmelden' });
    expect(localStorage.getItem('brakmoor_client_token')).toBeNull();
    expect(fake.world.stops).toBeGreaterThan(0);
  });
});

describe('AppShell debug mode', () => {
  it('shows the world list, the Steam id and the connect details', async () => {
    const fake = await renderSignedIn({ debug: true });
    expect(document.querySelector('.subtitle')?.textContent).toBe('Sprachchat · Debug · web');
    expect(screen.getByText(testUser.steam_id)).toBeTruthy();
    expect(screen.getByText('—')).toBeTruthy();
    act(() =>
      fake.world.onFrame?.({
        players: [
          { steam_id: testUser.steam_id, position: { x: 0, y: 0, z: 0 } },
          { steam_id: 'bot', position: { x: 2000, y: 0, z: 0 } },
        ],
      }),
    );
    expect(screen.getByText(/2 im Radius/)).toBeTruthy();
    expect(document.querySelector('.card:last-child pre')?.textContent).toContain('bot  ·  20 m');
    await connect(fake);
    expect(screen.getByText(/url=ws:\/\/lk/).textContent).toBe(
      [
        `Connected as ${testUser.steam_id}`,
        'url=ws://lk',
        'room=brakmoor',
        'Proximity: falloff 0–100m · 3D pan OFF',
        'PTT: hold R (this window)',
      ].join('\n'),
    );
    expect(
      screen.getByText('Noch keine Remote-Tracks — Freund verbindet Voice + PTT.'),
    ).toBeTruthy();
  });
});

describe('AppShell settings changes', () => {
  it('applies every change to the session and reports failed device switches', async () => {
    const fake = await renderSignedIn();
    const session = await connect(fake);
    session.setMicrophone.mockRejectedValueOnce({});
    session.setOutputDevice.mockRejectedValueOnce(new Error('sink gone'));
    fireEvent.click(screen.getByRole('button', { name: 'Einstellungen' }));
    fireEvent.change(screen.getByRole('combobox', { name: 'Modus' }), { target: { value: 'vad' } });
    expect(session.setSpatial3d).toHaveBeenLastCalledWith(false);
    expect(session.setTalkMode).toHaveBeenLastCalledWith('vad');
    expect(session.setVadThreshold).toHaveBeenLastCalledWith(0.06);
    expect(session.setMasterVolume).toHaveBeenLastCalledWith(1);
    expect(session.setMicrophone).not.toHaveBeenCalled();
    expect(loadSettings().talkMode).toBe('vad');

    const microphone = screen.getByRole('combobox', { name: 'Mikrofon' });
    microphone.appendChild(new Option('USB', 'usb-mic'));
    fireEvent.change(microphone, { target: { value: 'usb-mic' } });
    expect(await screen.findByText('mic switch failed')).toBeTruthy();
    const output = screen.getByRole('combobox', { name: 'Ausgabe' });
    output.appendChild(new Option('Box', 'box'));
    fireEvent.change(output, { target: { value: 'box' } });
    expect(await screen.findByText('Ausgabe konnte nicht gewechselt werden')).toBeTruthy();
    expect(screen.queryByText('sink gone')).toBeNull();
    expect(session.setMicrophone).toHaveBeenCalledTimes(1);
  });

  it('stays signed in and connected when the session cannot be released', async () => {
    const fake = await renderSignedIn();
    const session = await connect(fake);
    session.disconnect.mockRejectedValueOnce(new Error('stuck'));
    fireEvent.click(screen.getByRole('button', { name: 'Abmelden' }));
    await waitFor(() => expect(session.disconnect).toHaveBeenCalled());
    expect(await screen.findByRole('button', { name: 'Voice trennen' })).toBeTruthy();
    expect(localStorage.getItem('brakmoor_client_token')).toBe('client-token');
  });
});

describe('AppShell test speaker and world errors (debug mode)', () => {
  const own = { steam_id: testUser.steam_id, position: { x: 1234.4, y: 50, z: -20.6 } };

  it('needs an own position, then pins the tone there and follows the frames', async () => {
    const fake = await renderSignedIn({ debug: true });
    const button = screen.getByRole('button', { name: 'Test-Lautsprecher (hier pinnen)' });
    fireEvent.click(button);
    expect(await screen.findByText(/^No position for you yet/)).toBeTruthy();
    act(() => fake.world.onFrame?.({ players: [own] }));
    fireEvent.click(button);
    await screen.findByRole('button', { name: 'Test-Lautsprecher: AN' });
    expect(fake.speaker.start).toHaveBeenCalledWith(own.position, { spatial3d: false });
    expect(screen.getByText(/^Mock speaker pinned at/).textContent).toBe(
      'Mock speaker pinned at\n  1234, 50, -21\n3D pan OFF (same Settings toggle as live voice).',
    );
    act(() => fake.world.onFrame?.({ players: [own] }));
    expect(fake.speaker.updateListener).toHaveBeenCalledWith(own.position);
    expect(screen.getByText(/^Mock speaker pinned at/).textContent).toContain(
      'You are 12 m away · gain 38%',
    );
  });

  it('stops the tone when debug mode is switched off', async () => {
    const fake = await renderSignedIn({ debug: true });
    act(() => fake.world.onFrame?.({ players: [own] }));
    fireEvent.click(screen.getByRole('button', { name: 'Test-Lautsprecher (hier pinnen)' }));
    await screen.findByRole('button', { name: 'Test-Lautsprecher: AN' });
    fireEvent.click(screen.getByRole('button', { name: 'Einstellungen' }));
    fireEvent.click(screen.getByText('Debug-Info'));
    expect(fake.speaker.stop).toHaveBeenCalled();
    expect(screen.queryByText(/Mock speaker/)).toBeNull();
  });

  it('shows a world stream failure only in debug mode', async () => {
    const fake = await renderSignedIn({ debug: true });
    // The stream opens in an effect after sign-in; report the error only once it is listening.
    await waitFor(() => expect(fake.world.onError).toBeTypeOf('function'));
    act(() => fake.world.onError?.(new Error('world stream HTTP 401')));
    expect(await screen.findByText('World stream reconnecting…')).toBeTruthy();
  });
});
