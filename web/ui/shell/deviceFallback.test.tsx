// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setStoredToken } from '../../services/api';
import type { AudioDeviceLists } from '../../services/devices';
import {
  defaultSettings,
  loadSettings,
  saveSettings,
  type ClientSettings,
} from '../../services/settings';
import { AppShell } from '../AppShell';
import { fakeShellDeps, testUser } from '../test-support/fakeShellDeps';

const GONE = 'Mikrofon getrennt – Standardgerät wird verwendet';
const BACK = 'Gewähltes Mikrofon wieder verfügbar';
const me = { steam_id: testUser.steam_id, position: { x: 0, y: 0, z: 0 } };

async function advance(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

const button = (name: string) => screen.queryByRole('button', { name });
const text = (t: string) => screen.queryByText(t);
const device = (id: string) => ({ deviceId: id, label: id ? `Name of ${id}` : '' });
const mics = (...ids: string[]): AudioDeviceLists => ({
  microphones: ids.map(device),
  outputs: [device('speakers')],
});

/**
 * The webview's devices: what the shell's fallback lists and, through the page's media devices,
 * what the settings sheet lists.
 */
function installDevices(fake: ReturnType<typeof fakeShellDeps>) {
  let now: AudioDeviceLists = { microphones: [], outputs: [] };
  const info = (kind: MediaDeviceKind) => (d: { deviceId: string; label: string }) => ({
    ...d,
    kind,
    groupId: '',
  });
  Object.defineProperty(navigator, 'mediaDevices', {
    configurable: true,
    value: {
      getUserMedia: async () => ({ getTracks: () => [] }),
      enumerateDevices: async () => [
        ...now.microphones.map(info('audioinput')),
        ...now.outputs.map(info('audiooutput')),
      ],
    },
  });
  return (lists: AudioDeviceLists) => {
    now = lists;
    act(() => fake.setDevices(lists));
  };
}

/** A restart: the stored choice is read back, `lists` are what the webview shows at first. */
async function connectedAfterRestart(
  stored: string | Partial<ClientSettings>,
  lists: AudioDeviceLists,
) {
  const choice = typeof stored === 'string' ? { microphoneId: stored } : stored;
  saveSettings({ ...defaultSettings(), onboardingComplete: true, ...choice });
  setStoredToken('client-token');
  const fake = fakeShellDeps();
  const plug = installDevices(fake);
  plug(lists);
  render(<AppShell deps={fake.deps} />);
  await advance();
  act(() => fake.world.onFrame?.({ players: [me] }));
  fireEvent.click(button('Voice verbinden')!);
  await advance();
  expect(button('Voice trennen')).toBeTruthy();
  return { fake, plug, session: fake.sessions[0]! };
}

/** The player picks a microphone in the settings sheet. */
async function choose(deviceId: string) {
  fireEvent.click(button('Einstellungen')!);
  await advance();
  fireEvent.change(screen.getByRole('combobox', { name: 'Mikrofon' }), {
    target: { value: deviceId },
  });
  fireEvent.click(button('Schließen')!);
  await advance();
}

type Step = { plug: AudioDeviceLists } | { click: string } | { choose: string };

async function play(plug: (lists: AudioDeviceLists) => void, steps: Step[]) {
  for (const step of steps) {
    if ('plug' in step) plug(step.plug);
    if ('click' in step) fireEvent.click(button(step.click)!);
    if ('choose' in step) await choose(step.choose);
    await advance();
  }
}

const noticeShown = () => [GONE, BACK].find((t) => text(t) !== null) ?? null;

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the chosen microphone across a restart and a call', () => {
  it.each<[string, AudioDeviceLists, Step[], string | null, string[], string]>([
    ['start with it not yet listed: no notice', mics('laptop'), [], null, [], 'usb'],
    [
      'start with it not yet listed, nor after a device change',
      mics('laptop'),
      [{ plug: mics('laptop', 'headset') }],
      null,
      [],
      'usb',
    ],
    [
      'start while the webview hides the ids',
      mics(''),
      [{ plug: mics('laptop') }],
      null,
      [],
      'usb',
    ],
    ['start with it listed', mics('usb', 'laptop'), [], null, [], 'usb'],
    [
      'listed, then the webview hides the ids: nothing concluded',
      mics('usb', 'laptop'),
      [{ plug: mics('', '') }],
      null,
      [],
      'usb',
    ],
    [
      'unplugged during the call: default used, choice kept',
      mics('usb', 'laptop'),
      [{ plug: mics('laptop') }],
      GONE,
      [''],
      'usb',
    ],
    [
      'replugged: offered back',
      mics('usb', 'laptop'),
      [{ plug: mics('laptop') }, { plug: mics('laptop', 'usb') }],
      BACK,
      [''],
      'usb',
    ],
    [
      'replugged and taken again: notice gone',
      mics('usb', 'laptop'),
      [{ plug: mics('laptop') }, { plug: mics('laptop', 'usb') }, { click: 'Verwenden' }],
      null,
      ['', 'usb'],
      'usb',
    ],
    [
      'unplugged, then the player chooses another: notice gone',
      mics('usb', 'laptop'),
      [{ plug: mics('laptop') }, { choose: 'laptop' }],
      null,
      ['', 'laptop'],
      'laptop',
    ],
    [
      'not listed at start, plugged in during the call, then unplugged',
      mics('laptop'),
      [{ plug: mics('laptop', 'usb') }, { plug: mics('laptop') }],
      GONE,
      [''],
      'usb',
    ],
  ])('%s', async (_name, atStart, steps, notice, switches, stored) => {
    const { plug, session } = await connectedAfterRestart('usb', atStart);
    await play(plug, steps);
    expect(noticeShown()).toBe(notice);
    expect(session.setMicrophone.mock.calls.map(([id]) => id)).toEqual(switches);
    expect(loadSettings().microphoneId).toBe(stored);
    expect(button('Voice trennen')).toBeTruthy();
  });
});

describe('the chosen microphone under a new id after a restart of the desktop host', () => {
  const before = { microphoneId: 'usb-before', microphoneLabel: 'Name of usb' };
  it.each<[string, AudioDeviceLists, Step[], string | null, string[], string]>([
    [
      'found by its name: stored and taken at once',
      mics('laptop', 'usb'),
      [],
      null,
      ['usb'],
      'usb',
    ],
    [
      'then unplugged: default used',
      mics('laptop', 'usb'),
      [{ plug: mics('laptop') }],
      GONE,
      ['usb', ''],
      'usb',
    ],
    ['its name not listed: nothing', mics('laptop'), [], null, [], 'usb-before'],
    ['ids hidden at first, then shown', mics(''), [{ plug: mics('usb') }], null, ['usb'], 'usb'],
  ])('%s', async (_name, atStart, steps, notice, switches, stored) => {
    const { plug, session } = await connectedAfterRestart(before, atStart);
    await play(plug, steps);
    expect(noticeShown()).toBe(notice);
    expect(session.setMicrophone.mock.calls.map(([id]) => id)).toEqual(switches);
    expect(loadSettings().microphoneId).toBe(stored);
    expect(loadSettings().microphoneLabel).toBe('Name of usb');
  });
});
