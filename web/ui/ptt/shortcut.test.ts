import { describe, expect, it } from 'vitest';
import { KEY_ROWS } from './keyTable';
import {
  formatShortcut,
  parseShortcut,
  recordButton,
  recordKey,
  shortcutProblem,
  matchesShortcut,
  shortcutFromKeyEvent,
  type ShortcutKeyEvent,
  UNKNOWN_KEY,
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
    ['German ä by its physical key', key('Quote', 'ä'), 'Quote'],
    ['comma by its physical key', key('Comma', ','), 'Comma'],
    ['F13, which X reports with a NUL character', key('F13', '\u0000'), 'F13'],
    ['number pad 1 with NumLock off', key('Numpad1', 'End'), 'Numpad1'],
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
    ['Meta+Space', 'Win + Leertaste'],
    ['Shift+Mouse5', 'Shift + Maustaste 5 (vor)'],
    ['Numpad1', 'Num 1'],
    ['Control+Hyper', 'Ctrl + Hyper'],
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

describe('the key table', () => {
  const bindable = KEY_ROWS.filter((row) => !row.refused);
  /** Control and Shift as written in front of a key; a lone modifier leaves out its own. */
  const held = (name: string) => {
    const own = KEY_ROWS.find((row) => row.name === name)?.modifier;
    return [own === 'ctrl' ? null : 'Control', own === 'shift' ? null : 'Shift'].filter(Boolean);
  };

  it.each(bindable.flatMap((row) => (row.codes ?? []).map((code) => [code, row.name] as const)))(
    'records %s as %s, which reads back as that key',
    (code, name) => {
      const recorded = recordKey(key(code, 'x'), true);
      expect(recorded).toEqual({ shortcut: name });
      expect(recordKey(key(code, 'x', { shiftKey: true, ctrlKey: true }), true)).toEqual({
        shortcut: [...held(name), name].join('+'),
      });
      const parsed = parseShortcut(name);
      expect('row' in parsed && parsed.row.name).toBe(name);
      expect(shortcutProblem(name.toLowerCase())).toBeNull();
    },
  );

  it.each(KEY_ROWS.flatMap((row) => (row.buttons ?? []).map((b) => [b, row] as const)))(
    'records mouse button %s by its row',
    (button, row) => {
      const recorded = recordButton({
        button,
        ctrlKey: false,
        metaKey: false,
        altKey: false,
        shiftKey: true,
      });
      if (row.refused) expect(recorded).toEqual({ refused: row.refused, label: row.label });
      else expect(recorded).toEqual({ shortcut: `Shift+${row.name}` });
    },
  );

  it('refuses unknown keys and names with the reason', () => {
    expect(recordKey(key('Lang1', 'Lang1'))).toEqual({ refused: UNKNOWN_KEY, label: 'Lang1' });
    expect(shortcutProblem('Mouse2')).toEqual({
      label: 'Rechte Maustaste',
      reason: 'die linke und die rechte Maustaste werden zum Spielen gebraucht',
    });
    expect(shortcutProblem('Control+Hyper')).toEqual({ label: 'Hyper', reason: UNKNOWN_KEY });
    expect(shortcutProblem('\u00c4')).toEqual({ label: '\u00c4', reason: UNKNOWN_KEY });
    expect(shortcutProblem('Control+Shift')?.reason).toBe('keine Taste angegeben');
  });

  it('reads every text the host reads as before', () => {
    for (const text of [
      'R',
      'r',
      'KeyR',
      'Keyr',
      'ctrl+SHIFT+r',
      'F05',
      'f12',
      'ESC',
      'Return',
      '+R',
    ]) {
      expect(shortcutProblem(text)).toBeNull();
    }
    for (const text of ['keyR', 'digit5', 'F25', 'F0', 'R+', 'Shift', '', ',']) {
      expect(shortcutProblem(text)).not.toBeNull();
    }
  });

  it('waits for a lone modifier until it is let go alone', () => {
    expect(recordKey(key('ControlRight', 'Control', { ctrlKey: true }))).toBeNull();
    expect(recordKey(key('ControlRight', 'Control'), true)).toEqual({ shortcut: 'ControlRight' });
    expect(recordKey(key('AltLeft', 'Alt', { shiftKey: true }), true)).toEqual({
      shortcut: 'Shift+AltLeft',
    });
  });

  it('matches a lone modifier while it is down and as it comes up', () => {
    expect(matchesShortcut(key('ControlRight', 'Control', { ctrlKey: true }), 'ControlRight')).toBe(
      true,
    );
    expect(matchesShortcut(key('ControlRight', 'Control'), 'ControlRight')).toBe(true);
    expect(matchesShortcut(key('ControlLeft', 'Control'), 'ControlRight')).toBe(false);
  });
});
