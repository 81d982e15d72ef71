// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { TalkMode } from '../../services/settings';
import { TalkButton } from './TalkButton';

function renderButton(talkMode: TalkMode, connected: boolean, talking: boolean) {
  const onHold = vi.fn();
  render(
    <TalkButton
      talkMode={talkMode}
      shortcut="Control+R"
      connected={connected}
      talking={talking}
      onHold={onHold}
    />,
  );
  return { button: screen.getByRole('button') as HTMLButtonElement, onHold };
}

afterEach(cleanup);

describe('TalkButton', () => {
  it.each<[TalkMode, boolean, boolean, string, string]>([
    ['ptt', false, false, 'PTT (zuerst verbinden)', 'talk-button'],
    ['ptt', true, false, 'Ctrl + R halten', 'talk-button'],
    ['ptt', true, true, 'Am Sprechen…', 'talk-button ptt-on'],
    ['vad', true, false, 'Voice Activation', 'talk-button ghost'],
    ['vad', true, true, 'Mikro offen…', 'talk-button ptt-on'],
  ])('%s, connected %s, talking %s: "%s"', (mode, connected, talking, label, className) => {
    const { button } = renderButton(mode, connected, talking);
    expect(button.textContent).toBe(label);
    expect(button.className).toBe(className);
    expect(button.disabled).toBe(!connected);
    expect(button.title).toBe(mode === 'vad' ? 'Taste halten erzwingt Mikro (Notfall)' : '');
  });

  it('holds on pointer down and releases on pointer up or leave, pressed or not', () => {
    const { button, onHold } = renderButton('vad', true, false);
    fireEvent.pointerDown(button);
    fireEvent.pointerUp(button);
    fireEvent.pointerLeave(button);
    expect(onHold.mock.calls).toEqual([[true], [false], [false]]);
  });

  it.each<[TalkMode, unknown[][]]>([
    ['ptt', [[true], [false]]],
    ['vad', []],
  ])('in %s mode touch gives %j', (mode, calls) => {
    const { button, onHold } = renderButton(mode, true, false);
    const start = fireEvent.touchStart(button);
    fireEvent.touchEnd(button);
    expect(onHold.mock.calls).toEqual(calls);
    expect(start).toBe(mode !== 'ptt');
  });
});
