// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings } from '../../services/settings';
import { OnboardingWizard } from './OnboardingWizard';

const devices = vi.hoisted(() => ({
  listMicrophones: vi.fn(),
  listOutputs: vi.fn(),
  watchDeviceChanges: vi.fn(() => () => undefined),
  watchMicrophoneGrant: vi.fn(() => () => undefined),
}));
vi.mock('../../services/devices', () => devices);

const next = () => fireEvent.click(screen.getByRole('button', { name: 'Weiter' }));
const back = () => fireEvent.click(screen.getByRole('button', { name: 'Zurück' }));

beforeEach(() => {
  devices.listMicrophones.mockReset().mockResolvedValue([{ deviceId: 'm1', label: 'USB Mic' }]);
  devices.listOutputs.mockReset().mockResolvedValue([]);
});
afterEach(cleanup);

describe('OnboardingWizard', () => {
  it('starts with panning off and finishes with it off, whatever was stored', () => {
    const onFinish = vi.fn();
    render(
      <OnboardingWizard initial={{ ...defaultSettings(), spatial3d: true }} onFinish={onFinish} />,
    );
    next();
    next();
    next();
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Einrichtung abschließen' }));
    expect(onFinish).toHaveBeenCalledWith({
      ...defaultSettings(),
      spatial3d: false,
      onboardingComplete: true,
    });
  });

  it('counts the steps and marks current and earlier ones', () => {
    render(<OnboardingWizard initial={defaultSettings()} onFinish={() => {}} />);
    expect(screen.getByText('Einrichtung · Schritt 1 von 4')).toBeTruthy();
    next();
    next();
    expect(screen.getByText('Einrichtung · Schritt 3 von 4')).toBeTruthy();
    const marks = [...document.querySelectorAll('.onboard-steps span')];
    expect(marks.map((m) => m.className)).toEqual(['done', 'done', 'active', '']);
    expect(marks.map((m) => m.getAttribute('title'))).toEqual([
      'Willkommen',
      'Geräte',
      'Sprechen',
      'Audio',
    ]);
  });

  it('lists the devices each time the devices step is shown', async () => {
    render(<OnboardingWizard initial={defaultSettings()} onFinish={() => {}} />);
    next();
    expect(await screen.findByRole('option', { name: 'USB Mic' })).toBeTruthy();
    expect(devices.listMicrophones).toHaveBeenCalledTimes(1);
    next();
    back();
    expect(devices.listMicrophones).toHaveBeenCalledTimes(2);
    expect(devices.listOutputs).toHaveBeenCalledTimes(2);
  });

  it('finishes with the chosen devices by id and name, a stored one followed to its new id', async () => {
    devices.listMicrophones.mockResolvedValue([
      { deviceId: 'm1', label: 'USB Mic' },
      { deviceId: 'm2', label: 'Headset Mic' },
    ]);
    devices.listOutputs.mockResolvedValue([{ deviceId: 'o1', label: 'Speakers' }]);
    const onFinish = vi.fn();
    const initial = {
      ...defaultSettings(),
      outputDeviceId: 'o-old',
      outputDeviceLabel: 'Speakers',
    };
    render(<OnboardingWizard initial={initial} onFinish={onFinish} />);
    next();
    await screen.findByRole('option', { name: 'Headset Mic' });
    const output = screen.getByLabelText('Ausgabe (Lautsprecher / Headset)') as HTMLSelectElement;
    await waitFor(() => expect(output.selectedOptions[0]!.textContent).toBe('Speakers'));
    fireEvent.change(screen.getByLabelText('Mikrofon'), { target: { value: 'm2' } });
    next();
    next();
    fireEvent.click(screen.getByRole('button', { name: 'Einrichtung abschließen' }));
    expect(onFinish.mock.calls[0]![0]).toMatchObject({
      microphoneId: 'm2',
      microphoneLabel: 'Headset Mic',
      outputDeviceId: 'o1',
      outputDeviceLabel: 'Speakers',
    });
  });

  it('captures a key: Shift alone keeps capturing, repeats are ignored, Shift+F is taken', () => {
    const onFinish = vi.fn();
    render(<OnboardingWizard initial={defaultSettings()} onFinish={onFinish} />);
    next();
    next();
    fireEvent.click(screen.getByRole('button', { name: 'Taste: R' }));
    fireEvent.keyDown(window, { key: 'Shift', code: 'ShiftLeft', shiftKey: true });
    expect(screen.getByRole('button', { name: 'Taste drücken…' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'F', code: 'KeyF', shiftKey: true, repeat: true });
    expect(screen.getByRole('button', { name: 'Taste drücken…' })).toBeTruthy();
    fireEvent.keyDown(window, { key: 'F', code: 'KeyF', shiftKey: true });
    expect(screen.getByRole('button', { name: 'Taste: Shift + F' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Taste: Shift + F' }));
    fireEvent.keyDown(window, { key: 'Escape', code: 'Escape' });
    expect(screen.getByRole('button', { name: 'Taste: Shift + F' })).toBeTruthy();
  });

  it('keeps the threshold when switching back to push-to-talk', () => {
    const onFinish = vi.fn();
    render(<OnboardingWizard initial={defaultSettings()} onFinish={onFinish} />);
    next();
    next();
    const mode = screen.getByRole('combobox');
    fireEvent.change(mode, { target: { value: 'vad' } });
    fireEvent.change(screen.getByRole('slider'), { target: { value: '25' } });
    expect(screen.getByText('Aktivierungsschwelle · 25%')).toBeTruthy();
    fireEvent.change(mode, { target: { value: 'ptt' } });
    next();
    fireEvent.click(screen.getByRole('button', { name: 'Einrichtung abschließen' }));
    expect(onFinish.mock.calls[0]![0]).toMatchObject({ talkMode: 'ptt', vadThreshold: 0.25 });
  });

  it('ends a running capture when the wizard goes away', () => {
    const { unmount } = render(
      <OnboardingWizard initial={defaultSettings()} onFinish={() => {}} />,
    );
    next();
    next();
    fireEvent.click(screen.getByRole('button', { name: 'Taste: R' }));
    unmount();
    expect(fireEvent.keyDown(window, { key: 'x', code: 'KeyX' })).toBe(true);
  });
});
