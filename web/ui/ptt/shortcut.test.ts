import { describe, expect, it } from 'vitest';
import {
  formatShortcut,
  matchesShortcut,
  shortcutFromKeyEvent,
  type ShortcutKeyEvent,
} from './shortcut';

function key(
  code: string,
  key: string,
  mods: Partial<Pick<ShortcutKeyEvent, 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>> = {},
): ShortcutKeyEvent {
  return { code, key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods };
}

describe('shortcutFromKeyEvent', () => {
  it.each([
    ['Control then R', key('KeyR', 'r', { ctrlKey: true }), 'Control+R'],
    [
      'Control and Windows key with R',
      key('KeyR', 'r', { ctrlKey: true, metaKey: true }),
      'Control+R',
    ],
    ['Windows key with R', key('KeyR', 'r', { metaKey: true }), 'Super+R'],
    ['Alt+Shift+F5', key('F5', 'F5', { altKey: true, shiftKey: true }), 'Alt+Shift+F5'],
    [
      'all modifiers in fixed order',
      key('KeyQ', 'Q', { shiftKey: true, altKey: true, ctrlKey: true }),
      'Control+Alt+Shift+Q',
    ],
    ['space', key('Space', ' '), 'Space'],
    ['German Z key (code KeyY)', key('KeyY', 'z'), 'Y'],
    ['digit row', key('Digit5', '%', { shiftKey: true }), 'Shift+5'],
    ['F12', key('F12', 'F12'), 'F12'],
    ['F13 by the catch-all rule', key('F13', 'F13'), 'F13'],
    ['number pad 1', key('Numpad1', '1'), 'Numpad1'],
    ['number pad Enter', key('NumpadEnter', 'Enter'), 'NumpadEnter'],
    ['Tab', key('Tab', 'Tab'), 'Tab'],
    ['Escape', key('Escape', 'Escape'), 'Escape'],
    ['Backspace', key('Backspace', 'Backspace'), 'Backspace'],
    ['CapsLock', key('CapsLock', 'CapsLock'), 'CapsLock'],
    ['German ä by its character', key('Quote', 'ä'), 'Ä'],
    ['comma by its character', key('Comma', ','), ','],
    ['arrow key by its code', key('ArrowUp', 'ArrowUp'), 'ArrowUp'],
    ['Insert by its code', key('Insert', 'Insert'), 'Insert'],
  ])('%s', (_name, event, expected) => {
    expect(shortcutFromKeyEvent(event)).toBe(expected);
  });

  it.each(['Control', 'Shift', 'Alt', 'Meta'])('gives nothing for %s on its own', (name) => {
    expect(
      shortcutFromKeyEvent(key(`${name}Left`, name, { shiftKey: name === 'Shift' })),
    ).toBeNull();
  });
});

describe('formatShortcut', () => {
  it.each([
    ['Control+Shift+R', 'Ctrl + Shift + R'],
    ['CommandOrControl+Shift+R', 'Ctrl + Shift + R'],
    ['CmdOrControl+X', 'Ctrl + X'],
    ['Super+F5', 'Win + F5'],
    ['Meta+Space', 'Win + Space'],
    ['R', 'R'],
  ])('%s shows as %s', (shortcut, shown) => {
    expect(formatShortcut(shortcut)).toBe(shown);
  });
});

describe('matchesShortcut', () => {
  const controlR = key('KeyR', 'r', { ctrlKey: true });
  it.each([
    ['CmdOrControl+R', true],
    ['CommandOrControl+R', true],
    ['Control+R', true],
    ['Control+Shift+R', false],
    ['R', false],
    ['Shift+Control+R', false],
    ['', false],
  ])('Control+R against %s is %s', (shortcut, expected) => {
    expect(matchesShortcut(controlR, shortcut)).toBe(expected);
  });

  it('never matches a modifier on its own', () => {
    expect(matchesShortcut(key('ControlLeft', 'Control', { ctrlKey: true }), 'Control')).toBe(
      false,
    );
  });
});
