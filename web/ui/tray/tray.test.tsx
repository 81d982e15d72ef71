// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setStoredToken } from '../../services/api';
import { defaultSettings, saveSettings } from '../../services/settings';
import { AppShell } from '../AppShell';
import { installFakeHost, settle, type FakeHost } from '../test-support/fakeHost';
import { FakeSession, fakeShellDeps } from '../test-support/fakeShellDeps';
import { MicMute } from './micMute';
import { MIC_MUTED } from './MutedNotice';
import { trayPresence } from './trayPresence';

describe('trayPresence', () => {
  it.each([
    [{ connected: false, talking: false, muted: false }, 'disconnected'],
    [{ connected: false, talking: true, muted: false }, 'disconnected'],
    [{ connected: true, talking: false, muted: false }, 'connected'],
    [{ connected: true, talking: true, muted: false }, 'talking'],
    [{ connected: true, talking: true, muted: true }, 'connected'],
  ])('%j → %s', (voice, shown) => {
    expect(trayPresence(voice)).toBe(shown);
  });
});

describe('MicMute', () => {
  async function mutedSession(mute: MicMute, talkMode: 'ptt' | 'vad') {
    let inner: FakeSession | null = null;
    const create = mute.wrapSessions(async (onStatus) => (inner = new FakeSession(onStatus)));
    const session = await create(() => undefined);
    await session.connect('ws://lk', 'tok', 'me', { talkMode });
    return { session, inner: inner as unknown as FakeSession };
  }

  it('keeps a voice-activation session closed while muted and gives its mode back after', async () => {
    const mute = new MicMute();
    const { session, inner } = await mutedSession(mute, 'vad');
    expect((inner.connect.mock.calls[0] as unknown[])[3]).toMatchObject({ talkMode: 'vad' });
    mute.set(true);
    expect(inner.setTalkMode).toHaveBeenLastCalledWith('ptt');
    inner.talking = true;
    expect(session.state.getSnapshot().talking).toBe(false);
    session.setTalkMode('vad'); // a settings change while muted stays closed
    expect(inner.setTalkMode).toHaveBeenLastCalledWith('ptt');
    mute.set(false);
    expect(inner.setTalkMode).toHaveBeenLastCalledWith('vad');
    expect(session.state.getSnapshot().talking).toBe(true);
  });

  it('ignores push-to-talk presses while muted, from the session and from the key', async () => {
    const mute = new MicMute();
    mute.set(true);
    const { session, inner } = await mutedSession(mute, 'vad');
    expect((inner.connect.mock.calls[0] as unknown[])[3]).toMatchObject({ talkMode: 'ptt' });
    await session.setPttHeld(true);
    expect(inner.setPttHeld).toHaveBeenLastCalledWith(false);
    const handlers = { onDown: vi.fn(), onUp: vi.fn() };
    let bound: { onDown(): void; onUp(): void } | null = null;
    await mute.gateBinding(async (_shortcut, h) => {
      bound = h;
      return () => undefined;
    })('R', handlers);
    bound!.onDown();
    bound!.onUp();
    expect(handlers.onDown).not.toHaveBeenCalled();
    expect(handlers.onUp).toHaveBeenCalledTimes(1);
    mute.set(false);
    bound!.onDown();
    await session.setPttHeld(true);
    expect(handlers.onDown).toHaveBeenCalledTimes(1);
    expect(inner.setPttHeld).toHaveBeenLastCalledWith(true);
  });

  it('lets a disconnected session go and passes everything else through', async () => {
    const mute = new MicMute();
    const { session, inner } = await mutedSession(mute, 'ptt');
    session.setMasterVolume(0.5);
    expect(inner.setMasterVolume).toHaveBeenCalledWith(0.5);
    expect(session.connected).toBe(true);
    await session.disconnect();
    mute.set(true);
    expect(inner.setTalkMode).not.toHaveBeenCalled();
  });
});

describe('tray inside the desktop host', () => {
  let host: FakeHost;
  beforeEach(() => {
    localStorage.clear();
    host = installFakeHost({ 'plugin:app|version': () => ({ ok: true, value: '0.1.7' }) });
  });
  afterEach(() => {
    cleanup();
    host.remove();
  });

  const reports = () => host.calls.filter((c) => c.cmd === 'set_tray_state').map((c) => c.args);

  it(
    'reports the voice state, mutes on the tray menu and reports that back',
    { timeout: 30000 },
    async () => {
      saveSettings({ ...defaultSettings(), onboardingComplete: true, closeToTray: true });
      setStoredToken('client-token');
      const fake = fakeShellDeps();
      render(<AppShell deps={fake.deps} />);
      await screen.findByRole('heading', { name: 'Anna' });
      await waitFor(() =>
        expect(reports().at(-1)).toEqual({
          state: 'disconnected',
          muted: false,
          closeToTray: true,
        }),
      );
      fireEvent.click(screen.getByRole('button', { name: 'Voice verbinden' }));
      await screen.findByRole('button', { name: 'Voice trennen' });
      await waitFor(() => expect(reports().at(-1)).toMatchObject({ state: 'connected' }));

      fake.bindings[0]!.onDown();
      await waitFor(() => expect(reports().at(-1)).toMatchObject({ state: 'talking' }));
      fake.bindings[0]!.onUp();

      host.emit('tray-mute', { muted: true });
      expect(await screen.findByText(MIC_MUTED)).toBeTruthy();
      await waitFor(() =>
        expect(reports().at(-1)).toEqual({ state: 'connected', muted: true, closeToTray: true }),
      );
      const session = fake.sessions[0];
      expect(session!.setTalkMode).toHaveBeenLastCalledWith('ptt');
      session!.setPttHeld.mockClear();
      fake.bindings[0]!.onDown();
      await settle();
      expect(session!.setPttHeld).not.toHaveBeenCalledWith(true);
      expect(reports().at(-1)).toMatchObject({ state: 'connected' });

      host.emit('tray-mute', { muted: false });
      await waitFor(() => expect(screen.queryByText(MIC_MUTED)).toBeNull());
      // The report goes out after the host module's lazy import resolves, a tick after the render.
      await waitFor(() => expect(reports().at(-1)).toMatchObject({ muted: false }));
    },
  );
});
