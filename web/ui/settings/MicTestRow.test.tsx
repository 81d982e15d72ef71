// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { defaultSettings, type ClientSettings } from '../../services/settings';
import { LEVEL_FALL_MS } from './LevelMeter';
import { MicTestRow } from './MicTestRow';
import { LEVEL_HOLD_MS } from './useHeldLevel';

const mic = vi.hoisted(() => ({ level: 0, error: null as string | null }));
vi.mock('../../services/micLevel', () => ({
  useMicLevel: (active: boolean) =>
    active ? { level: mic.level, error: mic.error } : { level: 0, error: null },
}));

const settings = (over: Partial<ClientSettings> = {}) => ({ ...defaultSettings(), ...over });

/** The row with the test started, and a way to hand it a new microphone level. */
function started(over: Partial<ClientSettings> = {}) {
  const view = render(<MicTestRow settings={settings(over)} />);
  fireEvent.click(screen.getByRole('button', { name: 'Mikrofon testen' }));
  const setLevel = (level: number) => {
    mic.level = level;
    view.rerender(<MicTestRow settings={settings(over)} />);
  };
  return { setLevel };
}

const fill = () => document.querySelector<HTMLElement>('.mic-test-bar .level-meter-fill')!;
const mark = () => document.querySelector<HTMLElement>('.mic-test-bar .level-meter-mark')!;
const figure = () => screen.getByRole('meter', { name: 'Mikrofonpegel' });

beforeEach(() => {
  vi.useFakeTimers();
  mic.level = 0;
  mic.error = null;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('MicTestRow', () => {
  it('draws the meter in a full-width row: bar, threshold mark and figure', () => {
    mic.level = 0.42;
    started({ vadThreshold: 0.15 });
    expect(document.querySelector('.settings-row.wide .mic-test-meter')).not.toBeNull();
    expect(fill().style.width).toBe('42%');
    expect(mark().style.left).toBe('15%');
    expect(figure().textContent).toBe('42%');
    expect(figure().getAttribute('aria-valuenow')).toBe('42');
  });

  it.each([
    [1.7, '100%'],
    [-0.2, '0%'],
    [0.005, '1%'],
  ])('keeps a level of %d on the bar and reads %s', (level, shown) => {
    mic.level = level;
    started();
    expect(fill().style.width).toBe(shown);
    expect(figure().textContent).toBe(shown);
  });

  it('holds the highest level of the hold period in the figure, then follows the voice down', () => {
    const { setLevel } = started();
    setLevel(0.5);
    setLevel(0.03);
    // Between two syllables the figure still reads the syllable, the bar already sinks.
    expect(figure().textContent).toBe('50%');
    expect(fill().style.width).toBe('3%');
    expect(fill().style.transitionDuration).toBe(`${LEVEL_FALL_MS}ms`);
    act(() => vi.advanceTimersByTime(LEVEL_HOLD_MS));
    expect(figure().textContent).toBe('50%');
    act(() => vi.advanceTimersByTime(LEVEL_HOLD_MS));
    expect(figure().textContent).toBe('3%');
    // Rising again is shown at once, bar and figure.
    setLevel(0.2);
    expect(figure().textContent).toBe('20%');
    expect(fill().style.transitionDuration).toBe('');
  });

  it('shows the session level while connected and a preview error only without it', () => {
    mic.error = 'Mikrofon-Zugriff nötig für den Pegel.';
    const view = render(<MicTestRow settings={settings()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Mikrofon testen' }));
    expect(screen.getByText('Mikrofon-Zugriff nötig für den Pegel.')).toBeTruthy();
    view.rerender(<MicTestRow settings={settings()} voiceConnected localLevel={0.3} />);
    expect(figure().textContent).toBe('30%');
    expect(screen.queryByText('Mikrofon-Zugriff nötig für den Pegel.')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Test beenden' }));
    expect(screen.queryByRole('meter')).toBeNull();
  });
});
