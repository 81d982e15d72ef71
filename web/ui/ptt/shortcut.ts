/**
 * The client's half of the shortcut text: key events become shortcut strings ("Control+Shift+R"),
 * shortcut strings become display text ("Ctrl + Shift + R"), and key events are compared with a
 * stored shortcut.
 */

/** The key event members the conversion reads (a DOM KeyboardEvent has them all). */
export type ShortcutKeyEvent = Pick<
  KeyboardEvent,
  'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'
>;

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta']);
const CODES_KEPT_AS_IS = new Set(['Tab', 'Escape', 'Enter', 'Backspace', 'CapsLock']);
const FUNCTION_KEY = /^F([1-9]|1[0-2])$/;

function keyName(event: ShortcutKeyEvent): string {
  const { code, key } = event;
  if (code === 'Space') return 'Space';
  // Letters and digits are named after the key's position, so the host's virtual-key match and
  // the window fallback agree whatever layout is active.
  if (code.startsWith('Key') && code.length === 4) return code.slice(3);
  if (code.startsWith('Digit') && code.length === 6) return code.slice(5);
  if (FUNCTION_KEY.test(code) || code.startsWith('Numpad') || CODES_KEPT_AS_IS.has(code)) {
    return code;
  }
  // Punctuation and umlauts are named after the character the layout produces.
  if ([...key].length === 1) return key.toUpperCase();
  return code;
}

/** The shortcut string of a key press, or null for a modifier key pressed on its own. */
export function shortcutFromKeyEvent(event: ShortcutKeyEvent): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const parts: string[] = [];
  // With Control held the Windows key is not written: the host cannot watch both at once.
  if (event.ctrlKey) parts.push('Control');
  else if (event.metaKey) parts.push('Super');
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  parts.push(keyName(event));
  return parts.join('+');
}

const DISPLAY_NAMES: Record<string, string> = {
  Control: 'Ctrl',
  CmdOrControl: 'Ctrl',
  CommandOrControl: 'Ctrl',
  Super: 'Win',
  Meta: 'Win',
};

/** Display form: "Control+Shift+R" → "Ctrl + Shift + R", "Super+F5" → "Win + F5". */
export function formatShortcut(shortcut: string): string {
  return shortcut
    .split('+')
    .map((part) => DISPLAY_NAMES[part] ?? part)
    .join(' + ');
}

function canonical(shortcut: string): string {
  return shortcut.replaceAll('CommandOrControl', 'Control').replaceAll('CmdOrControl', 'Control');
}

/**
 * Whether the event is exactly the shortcut: the modifiers held must be those of the shortcut,
 * and the shortcut must be written in the client's own form.
 */
export function matchesShortcut(event: ShortcutKeyEvent, shortcut: string): boolean {
  const pressed = shortcutFromKeyEvent(event);
  if (pressed === null) return false;
  return canonical(pressed) === canonical(shortcut);
}
