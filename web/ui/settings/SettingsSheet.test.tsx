// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadPageUrl } from '../../deployment';
import { defaultSettings, type ClientSettings } from '../../services/settings';
import { installFakeHost } from '../test-support/fakeHost';
import { SettingsSheet, type SettingsSheetProps } from './SettingsSheet';

const micLevel = vi.hoisted(() => ({
  calls: [] as [boolean, string][],
  level: 0.42,
  error: null as string | null,
}));
vi.mock('../../services/micLevel', () => ({
  useMicLevel: (active: boolean, id: string) => {
    micLevel.calls.push([active, id]);
    return active ? { level: micLevel.level, error: micLevel.error } : { level: 0, error: null };
  },
}));
const devices = vi.hoisted(() => ({
  listMicrophones: vi.fn(),
  listOutputs: vi.fn(),
  watchDeviceChanges: vi.fn(() => () => undefined),
  watchMicrophoneGrant: vi.fn(() => () => undefined),
}));
vi.mock('../../services/devices', () => devices);

/** The sheet inside a minimal owner that stores every change, as the shell does. */
function Harness(props: Partial<SettingsSheetProps> & { initial?: Partial<ClientSettings> }) {
  const [settings, setSettings] = useState<ClientSettings>({
    ...defaultSettings(),
    ...props.initial,
  });
  const [open, setOpen] = useState(props.open ?? true);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        öffnen
      </button>
      <SettingsSheet
        appVersion="web"
        {...props}
        open={open}
        settings={settings}
        onClose={() => setOpen(false)}
        onChange={(next) => {
          props.onChange?.(next);
          setSettings(next);
        }}
      />
    </>
  );
}

beforeEach(() => {
  micLevel.calls = [];
  micLevel.level = 0.42;
  micLevel.error = null;
  devices.listMicrophones.mockResolvedValue([{ deviceId: 'mic-1', label: 'Headset' }]);
  devices.listOutputs.mockRejectedValue(new Error('no outputs'));
});
afterEach(cleanup);

describe('SettingsSheet', () => {
  it('closes from the backdrop but not from a click inside the panel', () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole('dialog'));
    expect(screen.queryByRole('dialog')).toBeTruthy();
    fireEvent.click(document.querySelector('.sheet-backdrop')!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('lists the devices when opened, a failed list staying empty', async () => {
    render(<Harness />);
    expect(await screen.findByRole('option', { name: 'Headset' })).toBeTruthy();
    const outputs = screen.getByRole('combobox', { name: 'Ausgabe' });
    expect([...outputs.querySelectorAll('option')].map((o) => o.textContent)).toEqual([
      'Systemstandard',
    ]);
  });

  it('captures a shortcut: Escape keeps it, Control alone keeps capturing, Control+R sets it', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'R' }));
    expect(screen.getByRole('button', { name: 'Taste drücken…' }).className).toBe('ptt-on');
    fireEvent.keyDown(window, { key: 'Escape', code: 'Escape' });
    expect(screen.getByRole('button', { name: 'R' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'R' }));
    fireEvent.keyDown(window, { key: 'Control', code: 'ControlLeft', ctrlKey: true });
    expect(screen.getByRole('button', { name: 'Taste drücken…' })).toBeTruthy();
    const taken = fireEvent.keyDown(window, { key: 'r', code: 'KeyR', ctrlKey: true });
    expect(taken).toBe(false);
    expect(screen.getByRole('button', { name: 'Ctrl + R' })).toBeTruthy();
    expect(onChange).toHaveBeenCalledTimes(1);
    expect(onChange.mock.calls[0]![0].pttShortcut).toBe('Control+R');
  });

  it.each([
    [
      'the whisper key as the push-to-talk key',
      'R',
      'F9',
      'F9',
      '„F9“ ist schon die Flüster-Taste. Bitte eine andere Taste wählen.',
      'pttShortcut',
    ],
    [
      'the push-to-talk key as the whisper key',
      'F9',
      'R',
      'KeyR',
      '„R“ ist schon die PTT-Taste. Bitte eine andere Taste wählen.',
      'whisperShortcut',
    ],
  ] as const)(
    'refuses to record %s and goes on capturing',
    (_name, field, otherLabel, code, error, changed) => {
      const onChange = vi.fn();
      render(<Harness onChange={onChange} initial={{ pttShortcut: 'R', whisperShortcut: 'F9' }} />);
      fireEvent.click(screen.getByRole('button', { name: field }));
      fireEvent.keyDown(window, { key: otherLabel, code });
      expect(screen.getByRole('alert').textContent).toBe(error);
      expect(onChange).not.toHaveBeenCalled();
      fireEvent.keyDown(window, { key: 'F8', code: 'F8' });
      expect(onChange).toHaveBeenCalledTimes(1);
      expect(onChange.mock.calls[0]![0][changed]).toBe('F8');
    },
  );

  it.each([
    [
      'in a browser tab',
      false,
      false,
      'Halten = Mikro offen, aber nur für Spieler in Flüsterweite.',
    ],
    [
      'in the host',
      true,
      false,
      'Halten = Mikro offen, aber nur für Spieler in Flüsterweite. Sie wirkt auch, während das Spiel den Fokus hat.',
    ],
    [
      'in the host that refused the key',
      true,
      true,
      'Halten = Mikro offen, aber nur für Spieler in Flüsterweite. Sie wirkt nur, solange dieses Fenster den Fokus hat.',
    ],
  ])('the whisper key hint %s', (_name, inHost, windowOnly, hint) => {
    const host = inHost ? installFakeHost() : null;
    try {
      render(<Harness whisperKeyInWindowOnly={windowOnly} />);
      expect(screen.getByText(/^Halten = Mikro offen, aber nur/).textContent).toBe(hint);
    } finally {
      host?.remove();
    }
  });

  it('ends a running capture when the sheet is closed', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(screen.getByRole('button', { name: 'R' }));
    fireEvent.click(screen.getByRole('button', { name: 'Schließen' }));
    expect(fireEvent.keyDown(window, { key: 'x', code: 'KeyX' })).toBe(true);
    expect(onChange).not.toHaveBeenCalled();
  });

  it('hands on every master volume step as a whole record', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    const slider = screen.getByRole('slider', { name: 'Gesamtlautstärke' });
    for (const value of ['101', '110', '120']) fireEvent.change(slider, { target: { value } });
    expect(onChange.mock.calls.map(([s]) => s.masterVolume)).toEqual([1.01, 1.1, 1.2]);
    expect(onChange.mock.calls[2]![0]).toEqual({ ...defaultSettings(), masterVolume: 1.2 });
    expect(screen.getByText('Gesamtlautstärke · 120%')).toBeTruthy();
  });

  it('previews the level in voice activation while disconnected, and stops on push-to-talk', () => {
    render(<Harness initial={{ talkMode: 'vad', microphoneId: 'mic-1' }} />);
    expect(micLevel.calls).toContainEqual([true, 'mic-1']);
    expect(document.querySelector('.live-level')?.textContent).toBe(
      'Live-Pegel 42% (Vorschau) · sprich etwas — Balken sollte mitgehen',
    );
    fireEvent.change(screen.getByRole('combobox', { name: 'Modus' }), {
      target: { value: 'ptt' },
    });
    expect(screen.queryByText(/Live-Pegel/)).toBeNull();
    expect(screen.getByRole('button', { name: 'R' })).toBeTruthy();
  });

  it('shows the session level with " (verbunden)" while connected, without a preview', () => {
    render(<Harness initial={{ talkMode: 'vad' }} voiceConnected localLevel={1.7} />);
    expect(micLevel.calls.every(([active]) => !active)).toBe(true);
    expect(screen.getByText(/Live-Pegel 100% \(verbunden\)/)).toBeTruthy();
    const fill = document.querySelector<HTMLElement>('.level-meter-fill')!;
    expect(fill.style.width).toBe('100%');
  });

  it('shows a preview error in the meter line with the meter at 0', () => {
    micLevel.level = 0;
    micLevel.error = 'Mikrofon-Zugriff nötig für den Pegel.';
    render(<Harness initial={{ talkMode: 'vad' }} />);
    expect(document.querySelector('.live-level')?.textContent).toBe(
      'Live-Pegel 0% (Vorschau) · Mikrofon-Zugriff nötig für den Pegel. · sprich etwas — Balken sollte mitgehen',
    );
  });

  it.each([
    ['disconnected, from its own preview', false, 0.42, [true, 'mic-1'], '42%'],
    ['connected, from the session without a preview', true, 0.3, [false, 'mic-1'], '30%'],
  ] as const)(
    'tests the microphone in push-to-talk too, %s',
    (_n, connected, level, call, shown) => {
      render(
        <Harness
          initial={{ microphoneId: 'mic-1' }}
          voiceConnected={connected}
          localLevel={level}
        />,
      );
      expect(screen.queryByRole('meter', { name: 'Mikrofonpegel' })).toBeNull();
      fireEvent.click(screen.getByRole('button', { name: 'Mikrofon testen' }));
      expect(micLevel.calls.at(-1)).toEqual(call);
      expect(screen.getByRole('meter', { name: 'Mikrofonpegel' }).textContent).toBe(shown);
      fireEvent.click(screen.getByRole('button', { name: 'Test beenden' }));
      expect(micLevel.calls.at(-1)).toEqual([false, 'mic-1']);
      expect(screen.queryByRole('meter', { name: 'Mikrofonpegel' })).toBeNull();
    },
  );

  it('puts the threshold mark of 100 % at the right edge', () => {
    render(<Harness initial={{ talkMode: 'vad', vadThreshold: 1 }} />);
    expect(document.querySelector<HTMLElement>('.level-meter-mark')!.style.left).toBe('100%');
    expect(screen.getByText('Aktivierungsschwelle · 100%')).toBeTruthy();
  });

  it('toggles a checkbox from anywhere on its row', () => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(screen.getByText('Debug-Info'));
    expect(onChange.mock.calls[0]![0].debug).toBe(true);
  });

  it.each<[string, 'noiseSuppression' | 'echoCancellation' | 'autoGainControl']>([
    ['Rauschunterdrückung', 'noiseSuppression'],
    ['Echounterdrückung', 'echoCancellation'],
    ['Automatische Lautstärke', 'autoGainControl'],
  ])('%s is on by default and turns off alone', (label, field) => {
    const onChange = vi.fn();
    render(<Harness onChange={onChange} />);
    fireEvent.click(screen.getByText(label));
    const next = onChange.mock.calls[0]![0] as ClientSettings;
    expect(next[field]).toBe(false);
    expect({ ...next, [field]: true }).toEqual(defaultSettings());
  });

  it.each([
    [undefined, false, null, 'Updates aktualisieren automatisch die App und starten sie neu.'],
    [vi.fn(), false, { kind: 'idle', version: '0.1.7' } as const, 'Version 0.1.7'],
    [vi.fn(), true, { kind: 'checking' } as const, 'Suche nach Updates…'],
  ])('App row with update action %#', (onCheckUpdate, updateBusy, updateStatus, hint) => {
    render(
      <Harness onCheckUpdate={onCheckUpdate} updateBusy={updateBusy} updateStatus={updateStatus} />,
    );
    expect(screen.getByText(hint)).toBeTruthy();
    const button = screen.queryByRole('button', { name: /Nach Updates suchen|Bitte warten…/ });
    if (!onCheckUpdate) return expect(button).toBeNull();
    expect((button as HTMLButtonElement).disabled).toBe(updateBusy);
  });

  it('names an offer this system cannot install with the download link', () => {
    const updateStatus = {
      kind: 'available',
      version: '0.1.8',
      current: '0.1.7',
      installable: false,
    } as const;
    render(<Harness updateStatus={updateStatus} />);
    const link = screen.getByRole('link', { name: 'Download-Seite öffnen' });
    expect(link.getAttribute('href')).toBe(downloadPageUrl);
    expect(link.parentElement!.textContent).toBe(
      'Update 0.1.8 verfügbar (aktuell 0.1.7). Download-Seite öffnen',
    );
  });

  it.each([
    [false, 'Update-Fehler: Update-Server nicht erreichbar.'],
    [true, 'Update-Fehler: Update-Server nicht erreichbar. (error sending request for url)'],
  ])('shows the host words of an update failure only in debug mode (%s)', (debug, hint) => {
    const updateStatus = {
      kind: 'error',
      message: 'Update-Server nicht erreichbar.',
      detail: 'error sending request for url',
    } as const;
    render(<Harness initial={{ debug }} updateStatus={updateStatus} />);
    expect(screen.getByText(/^Update-Fehler/).textContent).toBe(hint);
  });

  it('offers keeping the program in the tray on close only inside the desktop host', () => {
    const label = 'Beim Schließen im Tray bleiben';
    render(<Harness />);
    expect(screen.queryByText(label)).toBeNull();
    cleanup();
    const host = installFakeHost();
    try {
      const onChange = vi.fn();
      render(<Harness onChange={onChange} />);
      fireEvent.click(screen.getByText(label));
      expect(onChange.mock.calls[0]![0].closeToTray).toBe(true);
      fireEvent.click(screen.getByText(label));
      expect(onChange.mock.calls[1]![0].closeToTray).toBe(false);
    } finally {
      host.remove();
    }
  });
});

describe('SettingsSheet with the keyboard', () => {
  it('takes the focus when opened, keeps Tab inside, closes on Escape and gives the focus back', () => {
    render(<Harness open={false} />);
    const opener = screen.getByRole('button', { name: 'öffnen' });
    opener.focus();
    fireEvent.click(opener);
    const dialog = screen.getByRole('dialog');
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Schließen' }));

    // Shift+Tab on the first control wraps to the last one inside the sheet.
    fireEvent.keyDown(document.activeElement!, { key: 'Tab', shiftKey: true });
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(document.activeElement).not.toBe(screen.getByRole('button', { name: 'Schließen' }));

    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
