// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AudioDeviceEntry } from '../../services/devices';
import { defaultSettings, type ClientSettings } from '../../services/settings';
import { SettingsSheet } from './SettingsSheet';

vi.mock('../../services/micLevel', () => ({ useMicLevel: () => ({ level: 0, error: null }) }));
const devices = vi.hoisted(() => ({
  microphones: [] as AudioDeviceEntry[],
  outputs: [] as AudioDeviceEntry[],
  grants: new Set<() => void>(),
  rounds: 0,
}));
vi.mock('../../services/devices', () => ({
  listMicrophones: async () => {
    devices.rounds += 1;
    return devices.microphones;
  },
  listOutputs: async () => devices.outputs,
  watchDeviceChanges: () => () => undefined,
  watchMicrophoneGrant: (onGrant: () => void) => {
    devices.grants.add(onGrant);
    return () => devices.grants.delete(onGrant);
  },
}));

const STORED_MIC = '9aacdf9cabab1f9a1e2d3c4b5a69788776655443322110ffeeddccbbaa998877';
const STORED_OUT = '77f0e1d2c3b4a5968778695a4b3c2d1e0f77f0e1d2c3b4a5968778695a4b3c2d';
/** What the webview lists before the microphone is granted: no ids, no names. */
const hidden = (prefix: string) => [{ deviceId: '', label: `${prefix} 1` }];

function sheet(settings: Partial<ClientSettings>, voiceConnected = false) {
  return (
    <SettingsSheet
      open
      settings={{ ...defaultSettings(), ...settings }}
      onClose={() => undefined}
      onChange={() => undefined}
      voiceConnected={voiceConnected}
    />
  );
}

/** The text the closed drop-down shows, and every text it offers. */
function shown(name: string) {
  const select = screen.getByRole('combobox', { name }) as HTMLSelectElement;
  return {
    selected: select.selectedOptions[0]?.textContent,
    all: [...select.options].map((o) => o.textContent ?? ''),
  };
}

const settle = () => act(async () => {});

beforeEach(() => {
  devices.microphones = [];
  devices.outputs = [];
  devices.grants.clear();
  devices.rounds = 0;
});
afterEach(cleanup);

describe('device names in the settings', () => {
  it.each([
    [
      'both listed by name',
      [{ deviceId: STORED_MIC, label: 'Headset Mic' }],
      [{ deviceId: STORED_OUT, label: 'Headset' }],
      'Headset Mic',
      'Headset',
    ],
    [
      'the webview hides ids and names',
      hidden('Mikrofon'),
      hidden('Ausgang'),
      'Gespeichertes Mikrofon (nicht verfügbar)',
      'Gespeicherte Ausgabe (nicht verfügbar)',
    ],
    [
      'neither plugged in',
      [{ deviceId: 'other', label: 'Laptop Mic' }],
      [],
      'Gespeichertes Mikrofon (nicht verfügbar)',
      'Gespeicherte Ausgabe (nicht verfügbar)',
    ],
  ])('%s: names or a neutral text, never an id', async (_name, mics, outs, mic, out) => {
    devices.microphones = mics;
    devices.outputs = outs;
    render(sheet({ microphoneId: STORED_MIC, outputDeviceId: STORED_OUT }));
    // Before the lists are back nothing is called missing yet.
    expect(shown('Mikrofon').selected).toBe('Gespeichertes Mikrofon');
    expect(shown('Ausgabe').selected).toBe('Gespeicherte Ausgabe');
    await settle();
    expect(shown('Mikrofon').selected).toBe(mic);
    expect(shown('Ausgabe').selected).toBe(out);
    const texts = [...shown('Mikrofon').all, ...shown('Ausgabe').all].join(' ');
    for (const id of [STORED_MIC, STORED_OUT]) expect(texts).not.toContain(id.slice(0, 8));
  });

  it.each([
    [
      'a capture started (the microphone test)',
      async () => act(() => devices.grants.forEach((grant) => grant())),
    ],
    [
      'voice connected',
      async (rerender: (ui: React.ReactNode) => void) =>
        act(() => rerender(sheet({ microphoneId: STORED_MIC }, true))),
    ],
  ])('lists again with names once the microphone is granted: %s', async (_name, grant) => {
    devices.microphones = hidden('Mikrofon');
    const { rerender } = render(sheet({ microphoneId: STORED_MIC }));
    await settle();
    expect(shown('Mikrofon').selected).toBe('Gespeichertes Mikrofon (nicht verfügbar)');
    devices.microphones = [{ deviceId: STORED_MIC, label: 'Headset Mic' }];
    await grant(rerender);
    await settle();
    expect(devices.rounds).toBe(2);
    expect(shown('Mikrofon').selected).toBe('Headset Mic');
  });

  it('follows the stored device to its new id by its name; a choice keeps the name', async () => {
    devices.microphones = [
      { deviceId: 'laptop', label: 'Laptop Mic' },
      { deviceId: 'fresh-id', label: 'Headset Mic' },
    ];
    const changes: ClientSettings[] = [];
    function Owner() {
      const [settings, setSettings] = useState({
        ...defaultSettings(),
        microphoneId: STORED_MIC,
        microphoneLabel: 'Headset Mic',
      });
      const change = (next: ClientSettings) => {
        changes.push(next);
        setSettings(next);
      };
      return <SettingsSheet open settings={settings} onClose={() => {}} onChange={change} />;
    }
    render(<Owner />);
    await settle();
    expect(shown('Mikrofon').selected).toBe('Headset Mic');
    expect(changes.map((c) => [c.microphoneId, c.microphoneLabel])).toEqual([
      ['fresh-id', 'Headset Mic'],
    ]);
    fireEvent.change(screen.getByRole('combobox', { name: 'Mikrofon' }), {
      target: { value: 'laptop' },
    });
    await settle();
    expect(changes.at(-1)).toMatchObject({ microphoneId: 'laptop', microphoneLabel: 'Laptop Mic' });
    expect(changes).toHaveLength(2);
  });

  it('stops listening for grants when the sheet closes', async () => {
    const { rerender } = render(sheet({}));
    await settle();
    expect(devices.grants.size).toBe(1);
    rerender(
      <SettingsSheet
        {...{ open: false, settings: defaultSettings() }}
        onClose={() => {}}
        onChange={() => {}}
      />,
    );
    expect(devices.grants.size).toBe(0);
  });
});
