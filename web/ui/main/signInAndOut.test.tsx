// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getStoredToken, setStoredToken, type SessionCheck } from '../../services/api';
import { defaultSettings, loadSettings, saveSettings } from '../../services/settings';
import { AppShell } from '../AppShell';
import { fakeShellDeps } from '../test-support/fakeShellDeps';

/** The meter's microphone: which one it was asked to open, and whether it runs. */
const micLevel = vi.hoisted(() => ({ calls: [] as [boolean, string][] }));
vi.mock('../../services/micLevel', () => ({
  useMicLevel: (active: boolean, id: string) => {
    micLevel.calls.push([active, id]);
    return { level: active ? 0.42 : 0, error: null };
  },
}));
vi.mock('../../services/devices', async (original) => ({
  ...(await original<typeof import('../../services/devices')>()),
  listMicrophones: async () => [{ deviceId: 'usb-mic', label: 'Headset' }],
  listOutputs: async () => [{ deviceId: 'box', label: 'Lautsprecher' }],
}));

const button = (name: string) => screen.getByRole('button', { name });

/** Lets promises and React settle (the clock is fake, so testing-library's waiting would hang). */
const settle = () => act(() => vi.advanceTimersByTimeAsync(0));

/** The main screen with nobody signed in: the login card, or with `check` offline the offline card. */
async function signedOut(check: SessionCheck = { kind: 'none' }) {
  saveSettings({ ...defaultSettings(), onboardingComplete: true });
  const fake = fakeShellDeps(null);
  vi.mocked(fake.deps.checkSession).mockResolvedValue(check);
  render(<AppShell deps={fake.deps} />);
  await settle();
  return fake;
}

beforeEach(() => {
  localStorage.clear();
  micLevel.calls = [];
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the settings without a signed-in player', () => {
  it.each<[string, SessionCheck]>([
    ['the login card', { kind: 'none' }],
    ['the offline card', { kind: 'offline', message: 'Failed to fetch' }],
  ])('open from %s: devices listed and chosen, the microphone test runs', async (_n, check) => {
    const fake = await signedOut(check);
    expect(screen.queryByRole('button', { name: 'Anmelden' }) !== null).toBe(check.kind === 'none');
    fireEvent.click(button('Einstellungen'));
    const sheet = screen.getByRole('dialog', { name: 'Einstellungen' });
    await settle();
    expect(within(sheet).getByRole('option', { name: 'Headset' })).toBeTruthy();
    fireEvent.change(within(sheet).getByRole('combobox', { name: 'Mikrofon' }), {
      target: { value: 'usb-mic' },
    });
    expect(loadSettings().microphoneId).toBe('usb-mic');

    fireEvent.click(within(sheet).getByRole('button', { name: 'Mikrofon testen' }));
    const meter = within(sheet).getByRole('meter', { name: 'Mikrofonpegel' });
    expect(meter.getAttribute('aria-valuenow')).toBe('42');
    expect(micLevel.calls.at(-1)).toEqual([true, 'usb-mic']);
    expect(fake.deps.createVoiceSession).not.toHaveBeenCalled();

    fireEvent.click(within(sheet).getByRole('button', { name: 'Schließen' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

describe('"Abbrechen" on the code card', () => {
  it('stops the polling and brings back "Anmelden"; a new attempt gets a new code', async () => {
    let codes = 0;
    const polls: string[] = [];
    vi.spyOn(window, 'open').mockReturnValue(null);
    vi.stubGlobal(
      'fetch',
      vi.fn(async (url: string, init: RequestInit) => {
        if (url.endsWith('/auth/device/code')) {
          codes += 1;
          return Response.json({
            device_code: `dc-${codes}`,
            user_code: `CODE-${codes}`,
            verification_uri_complete: 'https://site/link',
            interval: 2,
          });
        }
        polls.push(JSON.parse(String(init.body)).device_code);
        return Response.json({ status: 'pending' });
      }),
    );
    await signedOut();
    fireEvent.click(button('Anmelden'));
    await settle();
    expect(screen.getByText('CODE-1')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(polls).toEqual(['dc-1', 'dc-1']);

    fireEvent.click(button('Abbrechen'));
    expect(screen.queryByText('CODE-1')).toBeNull();
    expect(button('Anmelden')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(polls).toHaveLength(2);

    fireEvent.click(button('Anmelden'));
    await settle();
    expect(screen.getByText('CODE-2')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(polls.at(-1)).toBe('dc-2');
  });
});

describe('"Abmelden"', () => {
  async function signedIn() {
    saveSettings({ ...defaultSettings(), onboardingComplete: true });
    setStoredToken('client-token');
    const fake = fakeShellDeps();
    render(<AppShell deps={fake.deps} />);
    await settle();
    expect(screen.getByRole('heading', { name: 'Anna' })).toBeTruthy();
    return fake;
  }

  it.each<[string, (question: HTMLElement) => void]>([
    ['"Abbrechen"', (q) => fireEvent.click(within(q).getByRole('button', { name: 'Abbrechen' }))],
    ['Escape', () => fireEvent.keyDown(document, { key: 'Escape' })],
    ['a click beside the question', (q) => fireEvent.click(q.parentElement!)],
  ])('asks first; %s keeps the player signed in', async (_n, dismiss) => {
    const fake = await signedIn();
    fireEvent.click(button('Abmelden'));
    const question = screen.getByRole('alertdialog', { name: 'Abmelden?' });
    // The safe answer has the focus, so a hasty Enter signs nobody out.
    expect(document.activeElement?.textContent).toBe('Abbrechen');
    dismiss(question);
    await settle();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(fake.deps.logout).not.toHaveBeenCalled();
    expect(getStoredToken()).toBe('client-token');
    expect(screen.getByRole('heading', { name: 'Anna' })).toBeTruthy();
  });

  it('signs out once confirmed, and stands apart from the call buttons', async () => {
    const fake = await signedIn();
    const signOut = button('Abmelden');
    expect(signOut.closest('.row')).toBeNull();
    expect(button('Voice verbinden').closest('.row')?.contains(signOut)).toBe(false);
    fireEvent.click(signOut);
    const question = screen.getByRole('alertdialog', { name: 'Abmelden?' });
    fireEvent.click(within(question).getByRole('button', { name: 'Abmelden' }));
    await settle();
    expect(fake.deps.logout).toHaveBeenCalledTimes(1);
    expect(getStoredToken()).toBeNull();
    expect(button('Anmelden')).toBeTruthy();
  });
});
