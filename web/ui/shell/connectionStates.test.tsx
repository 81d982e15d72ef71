// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiError, getStoredToken, setStoredToken, type SessionCheck } from '../../services/api';
import { defaultSettings, loadSettings, saveSettings } from '../../services/settings';
import { AppShell } from '../AppShell';
import { fakeShellDeps, testUser } from '../test-support/fakeShellDeps';

const LOST = 'Verbindung verloren – verbinde neu …';
const EXPIRED = 'Sitzung abgelaufen – bitte erneut anmelden';
const me = { steam_id: testUser.steam_id, position: { x: 0, y: 0, z: 0 } };
const near = { steam_id: 'near', position: { x: 1000, y: 0, z: 0 } };

/** Lets promises and React settle, with the fake clock moved on by `ms`. */
async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const button = (name: string) => screen.queryByRole('button', { name });
const text = (t: string | RegExp) => screen.queryByText(t);

type Settings = ReturnType<typeof defaultSettings>;
type Lists = Parameters<ReturnType<typeof fakeShellDeps>['setDevices']>[0];

async function signedIn(over: Partial<Settings> = {}, devices?: Lists) {
  saveSettings({ ...defaultSettings(), onboardingComplete: true, pttShortcut: 'F8', ...over });
  setStoredToken('client-token');
  const fake = fakeShellDeps();
  if (devices) fake.setDevices(devices);
  render(<AppShell deps={fake.deps} />);
  await advance();
  expect(screen.getByRole('heading', { name: 'Anna' })).toBeTruthy();
  return fake;
}

async function connected(over: Partial<Settings> = {}, devices?: Lists) {
  const fake = await signedIn(over, devices);
  act(() => fake.world.onFrame?.({ players: [me, near] }));
  fireEvent.click(button('Voice verbinden')!);
  await advance();
  expect(button('Voice trennen')).toBeTruthy();
  return { fake, first: fake.sessions[0] };
}

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('a room that drops on its own', () => {
  it('shows the lost state, releases the room and rejoins after 1, 2, 4, 8, 8 s', async () => {
    const { fake, first } = await connected({
      talkMode: 'vad',
      playerVolumes: { near: 0.5 },
    });
    const tokens = vi.mocked(fake.deps.fetchVoiceToken);
    tokens.mockRejectedValue(new TypeError('Failed to fetch'));
    act(() => first!.emit({ kind: 'dropped', reason: 'SERVER_SHUTDOWN' }));
    await advance();

    expect(text(LOST)).toBeTruthy();
    expect(text(/^Verbunden/)).toBeNull();
    expect(first!.disconnect).toHaveBeenCalled();
    expect(button('Voice trennen')).toBeTruthy();
    expect(fake.bindings[0]!.unbound).toBe(true);
    const before = tokens.mock.calls.length;
    for (const [i, wait] of [1000, 2000, 4000, 8000, 8000].entries()) {
      await advance(wait - 1);
      expect(tokens.mock.calls.length - before).toBe(i);
      await advance(1);
      expect(tokens.mock.calls.length - before).toBe(i + 1);
      expect(text(LOST)).toBeTruthy();
    }

    tokens.mockResolvedValue({ url: 'ws://lk2', token: 'fresh', room: 'r' });
    await advance(7000);
    act(() => fake.world.onFrame?.({ players: [me, near] }));
    await advance(1000);
    const rejoined = fake.sessions.at(-1)!;
    expect(rejoined).not.toBe(first);
    expect(rejoined.connect).toHaveBeenCalledWith(
      'ws://lk2',
      'fresh',
      testUser.steam_id,
      expect.objectContaining({ talkMode: 'vad', playerVolumes: { near: 0.5 } }),
    );
    expect(rejoined.updateWorld).toHaveBeenLastCalledWith([me, near]);
    expect(text(LOST)).toBeNull();
    expect(text('Verbunden · Voice Activation (Schwelle in Einstellungen)')).toBeTruthy();
    expect(fake.bindings.at(-1)).toMatchObject({ shortcut: 'F8', unbound: false });
    // Failed tries leave no session behind.
    for (const s of fake.sessions.slice(1, -1)) expect(s.disconnect).toHaveBeenCalled();
  });

  it('"Voice trennen" during the back-off stops every further try', async () => {
    const { fake, first } = await connected();
    act(() => first!.emit({ kind: 'dropped', reason: 'UNKNOWN' }));
    await advance(500);
    fireEvent.click(button('Voice trennen')!);
    await advance(60_000);
    expect(fake.sessions).toHaveLength(1);
    expect(button('Voice verbinden')).toBeTruthy();
    expect(text(LOST)).toBeNull();
  });

  it('follows the SDK reconnecting by itself without a new session', async () => {
    const { fake, first } = await connected();
    act(() => first!.emit({ kind: 'reconnecting' }));
    await advance();
    expect(text(LOST)).toBeTruthy();
    expect((button('PTT (zuerst verbinden)') as HTMLButtonElement).disabled).toBe(true);
    act(() => first!.emit({ kind: 'reconnected' }));
    await advance();
    expect(first!.updateWorld).toHaveBeenLastCalledWith([me, near]);
    await advance(10_000);
    expect(text(LOST)).toBeNull();
    expect(text('Verbunden · F8 halten zum Sprechen')).toBeTruthy();
    expect(fake.sessions).toHaveLength(1);
  });

  it('says so while the room is up but no sound flows, and hides who would be heard', async () => {
    const { fake, first } = await connected();
    const NO_SOUND = 'Verbindung gestört – kein Ton, verbinde neu …';
    act(() => first!.emit({ kind: 'media-lost' }));
    await advance();
    expect(text(NO_SOUND)).toBeTruthy();
    expect(text(/^Verbunden/)).toBeNull();
    expect(text(/^Hörbar für|^Niemand in Hörweite/)).toBeNull();
    expect(button('Voice trennen')).toBeTruthy();
    act(() => first!.emit({ kind: 'media-back' }));
    await advance();
    expect(text(NO_SOUND)).toBeNull();
    expect(text('Verbunden · F8 halten zum Sprechen')).toBeTruthy();

    // The SDK gets the room back by itself, but no sound yet: still not "Verbunden".
    act(() => first!.emit({ kind: 'media-lost' }));
    act(() => first!.emit({ kind: 'reconnecting' }));
    await advance();
    expect(text(LOST)).toBeTruthy();
    act(() => first!.emit({ kind: 'reconnected' }));
    await advance();
    expect(text(NO_SOUND)).toBeTruthy();
    expect(text(/^Verbunden/)).toBeNull();
    act(() => first!.emit({ kind: 'media-back' }));
    await advance();
    expect(text('Verbunden · F8 halten zum Sprechen')).toBeTruthy();

    // The room lost as well: the lost room is what the screen says, and a rejoin clears both.
    act(() => first!.emit({ kind: 'media-lost' }));
    act(() => first!.emit({ kind: 'dropped', reason: 'MEDIA_DEAD' }));
    await advance();
    expect(text(LOST)).toBeTruthy();
    expect(text(NO_SOUND)).toBeNull();
    await advance(1000);
    expect(fake.sessions).toHaveLength(2);
    expect(text('Verbunden · F8 halten zum Sprechen')).toBeTruthy();
  });

  it('takes over with a fresh join when the SDK is still reconnecting after 15 s', async () => {
    const { fake, first } = await connected();
    act(() => first!.emit({ kind: 'reconnecting' }));
    await advance(14_999);
    expect(first!.disconnect).not.toHaveBeenCalled();
    await advance(1);
    expect(first!.disconnect).toHaveBeenCalled();
    await advance(1000);
    expect(fake.sessions).toHaveLength(2);
    expect(text(LOST)).toBeNull();
    expect(text('Verbunden · F8 halten zum Sprechen')).toBeTruthy();
  });
});

describe('a refused token', () => {
  async function expectSignedOut(fake: ReturnType<typeof fakeShellDeps>) {
    expect(button('Anmelden')).toBeTruthy();
    expect(text(EXPIRED)).toBeTruthy();
    expect(getStoredToken()).toBeNull();
    const calls = () =>
      vi.mocked(fake.deps.fetchVoiceToken).mock.calls.length +
      vi.mocked(fake.deps.checkSession).mock.calls.length +
      vi.mocked(fake.deps.openWorldStream).mock.calls.length;
    const before = calls();
    await advance(120_000);
    expect(calls()).toBe(before);
  }

  it('while rejoining ends on the login card and nothing retries', async () => {
    const { fake, first } = await connected();
    vi.mocked(fake.deps.fetchVoiceToken).mockRejectedValue(new ApiError('revoked', 401));
    act(() => first!.emit({ kind: 'dropped', reason: 'PARTICIPANT_REMOVED' }));
    await advance(1000);
    await expectSignedOut(fake);
    expect(fake.sessions.every((s) => s.disconnect.mock.calls.length > 0)).toBe(true);
  });

  it('on the world stream ends voice and lands on the login card', async () => {
    const { fake, first } = await connected();
    act(() => fake.world.onUnauthorized?.());
    await advance();
    expect(first!.disconnect).toHaveBeenCalled();
    expect(fake.world.stops).toBeGreaterThan(0);
    await expectSignedOut(fake);
  });

  it('at the first connect signs out instead of showing an error', async () => {
    const fake = await signedIn();
    vi.mocked(fake.deps.fetchVoiceToken).mockRejectedValue(new ApiError('expired', 401));
    fireEvent.click(button('Voice verbinden')!);
    await advance();
    await expectSignedOut(fake);
  });

  it('at start shows the message on the login card', async () => {
    saveSettings({ ...defaultSettings(), onboardingComplete: true });
    const fake = fakeShellDeps();
    vi.mocked(fake.deps.checkSession).mockResolvedValue({ kind: 'expired' });
    render(<AppShell deps={fake.deps} />);
    await advance();
    await expectSignedOut(fake);
  });
});

describe('the backend out of reach at start', () => {
  it('keeps the token, says offline and signs in by itself once it answers', async () => {
    saveSettings({ ...defaultSettings(), onboardingComplete: true });
    setStoredToken('kept');
    const fake = fakeShellDeps();
    const offline: SessionCheck = { kind: 'offline', message: 'Failed to fetch' };
    vi.mocked(fake.deps.checkSession)
      .mockResolvedValueOnce(offline)
      .mockResolvedValueOnce(offline)
      .mockResolvedValueOnce({ kind: 'user', user: testUser });
    render(<AppShell deps={fake.deps} />);
    await advance();
    expect(text('Offline – verbinde neu …')).toBeTruthy();
    expect(button('Anmelden')).toBeNull();
    await advance(1000);
    expect(fake.deps.checkSession).toHaveBeenCalledTimes(2);
    await advance(1999);
    expect(fake.deps.checkSession).toHaveBeenCalledTimes(2);
    await advance(1);
    expect(screen.getByRole('heading', { name: 'Anna' })).toBeTruthy();
    expect(text('Offline – verbinde neu …')).toBeNull();
    expect(getStoredToken()).toBe('kept');
    await advance(60_000);
    expect(fake.deps.checkSession).toHaveBeenCalledTimes(3);
  });
});

describe('world frames that stop coming', () => {
  it('silences remote voices after 5 s and brings them back with the next frame', async () => {
    const { fake, first } = await connected();
    await advance(4000);
    expect(text('Weltdaten unterbrochen')).toBeNull();
    await advance(2000);
    expect(text('Weltdaten unterbrochen')).toBeTruthy();
    expect(first!.updateWorld).toHaveBeenLastCalledWith([]);
    act(() => fake.world.onFrame?.({ players: [me, near] }));
    await advance();
    expect(text('Weltdaten unterbrochen')).toBeNull();
    expect(first!.updateWorld).toHaveBeenLastCalledWith([me, near]);
  });
});

describe('"Abmelden"', () => {
  it.each([
    ['answers', async () => {}],
    ['fails', async () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('revokes the token on the backend and forgets it when the call %s', async (_n, logout) => {
    const { fake } = await connected();
    vi.mocked(fake.deps.logout).mockImplementation(logout);
    let tokenDuringCall: string | null = null;
    vi.mocked(fake.deps.logout).mockImplementation(async () => {
      tokenDuringCall = getStoredToken();
      return logout();
    });
    fireEvent.click(button('Abmelden')!);
    await advance();
    expect(tokenDuringCall).toBe('client-token');
    expect(getStoredToken()).toBeNull();
    expect(button('Anmelden')).toBeTruthy();
    expect(text(EXPIRED)).toBeNull();
  });
});

describe('devices that come and go', () => {
  const mic = (id: string) => ({ deviceId: id, label: id });

  it('falls back to the default at once, keeps the choice and offers the device back', async () => {
    const { fake, first } = await connected(
      { microphoneId: 'usb-mic', outputDeviceId: 'hdmi' },
      { microphones: [mic('usb-mic'), mic('laptop')], outputs: [mic('hdmi')] },
    );
    expect(first!.setMicrophone).not.toHaveBeenCalled();

    act(() => fake.setDevices({ microphones: [mic('laptop')], outputs: [mic('hdmi')] }));
    await advance();
    expect(first!.setMicrophone).toHaveBeenCalledWith('');
    expect(first!.setOutputDevice).not.toHaveBeenCalled();
    expect(text('Mikrofon getrennt – Standardgerät wird verwendet')).toBeTruthy();
    expect(loadSettings().microphoneId).toBe('usb-mic');
    expect(button('Voice trennen')).toBeTruthy();

    act(() => fake.setDevices({ microphones: [mic('laptop')], outputs: [] }));
    await advance();
    expect(first!.setOutputDevice).toHaveBeenCalledWith('');
    expect(text('Ausgabe getrennt – Standardgerät wird verwendet')).toBeTruthy();

    act(() => fake.setDevices({ microphones: [mic('laptop'), mic('usb-mic')], outputs: [] }));
    await advance();
    expect(first!.setMicrophone).toHaveBeenCalledTimes(1);
    expect(text('Gewähltes Mikrofon wieder verfügbar')).toBeTruthy();
    fireEvent.click(button('Verwenden')!);
    await advance();
    expect(first!.setMicrophone).toHaveBeenLastCalledWith('usb-mic');
    expect(text('Gewähltes Mikrofon wieder verfügbar')).toBeNull();
  });

  it('judges nothing while the webview hides the device ids', async () => {
    const { fake, first } = await connected(
      { microphoneId: 'usb-mic' },
      { microphones: [mic('')], outputs: [] },
    );
    act(() => fake.setDevices({ microphones: [mic(''), mic('')], outputs: [] }));
    await advance();
    expect(first!.setMicrophone).not.toHaveBeenCalled();
  });

  it('rejoins a dropped room on the default while the chosen microphone is gone', async () => {
    const { fake, first } = await connected(
      { microphoneId: 'usb-mic' },
      { microphones: [mic('usb-mic'), mic('laptop')], outputs: [] },
    );
    act(() => fake.setDevices({ microphones: [mic('laptop')], outputs: [] }));
    await advance();
    act(() => first!.emit({ kind: 'dropped', reason: 'UNKNOWN' }));
    await advance(1000);
    expect(fake.sessions.at(-1)!.connect).toHaveBeenCalledWith(
      'ws://lk',
      'tok',
      testUser.steam_id,
      expect.objectContaining({ microphoneId: '' }),
    );
  });
});

describe('voice activation without a microphone level', () => {
  const STALLED = 'Sprachaktivierung pausiert – kein Mikrofonpegel, das Mikrofon bleibt zu';

  it.each([
    ['vad', true, true],
    ['vad', false, false],
    ['ptt', true, false],
  ] as const)(
    'in %s mode with the level stalled=%s shows the notice: %s',
    async (talkMode, stalled, shown) => {
      const { first } = await connected({ talkMode });
      first!.stalled = stalled;
      await advance(200);
      expect(text(STALLED) !== null).toBe(shown);
      first!.stalled = false;
      await advance(200);
      expect(text(STALLED)).toBeNull();
    },
  );
});
