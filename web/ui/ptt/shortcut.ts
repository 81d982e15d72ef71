/**
 * The client's half of the shortcut text: key events and mouse buttons become shortcut strings
 * ("Control+Shift+R", "Shift+Mouse5"), shortcut strings become display text ("Ctrl + Shift + R"),
 * and events are compared with a stored shortcut. Keys are named after the physical key (`code`),
 * never after the character the layout produces.
 */
import {
  MODIFIERS,
  modifierOfName,
  rowOfButton,
  rowOfCode,
  rowOfName,
  type KeyRow,
} from './keyTable';

/** The key event members the conversion reads (a DOM KeyboardEvent has them all). */
export type ShortcutKeyEvent = Pick<
  KeyboardEvent,
  'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'
>;
/** The pointer event members the conversion reads. */
export type ShortcutPointerEvent = Pick<
  PointerEvent,
  'button' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'
>;

type Held = Pick<ShortcutKeyEvent, 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'Meta', 'AltGraph']);

/** Unknown reason text when a key is in no row of the key table. */
export const UNKNOWN_KEY = 'diese Taste kennt Brakmoor nicht';

/** Modifier names in writing order, leaving out the class of a lone modifier that is the key. */
function modifierParts(held: Held, own?: string): string[] {
  const parts: string[] = [];
  // With Control held the Windows key is not written: the host cannot watch both at once.
  if (held.ctrlKey && own !== 'ctrl') parts.push('Control');
  else if (held.metaKey && own !== 'win') parts.push('Super');
  if (held.altKey && own !== 'alt') parts.push('Alt');
  if (held.shiftKey && own !== 'shift') parts.push('Shift');
  return parts;
}

function fallbackName(event: ShortcutKeyEvent): string {
  if (event.code !== '') return event.code;
  return [...event.key].length === 1 ? event.key.toUpperCase() : event.key;
}

/**
 * The shortcut string of a key press, or null for a modifier key pressed on its own (unless
 * `modifierAlone`, which names it as the key: "ControlRight").
 */
export function shortcutFromKeyEvent(
  event: ShortcutKeyEvent,
  options: { modifierAlone?: boolean } = {},
): string | null {
  const row = rowOfCode(event.code);
  const isModifier = row?.modifier !== undefined || MODIFIER_KEYS.has(event.key);
  if (isModifier && !options.modifierAlone) return null;
  const parts = modifierParts(event, row?.modifier);
  parts.push(row ? row.name : fallbackName(event));
  return parts.join('+');
}

/** A recording: the shortcut to store, or why the key or button cannot be bound. */
export type Recorded = { shortcut: string } | { refused: string; label: string };

function recorded(row: KeyRow | undefined, held: Held, label: string): Recorded {
  if (!row) return { refused: UNKNOWN_KEY, label };
  if (row.refused) return { refused: row.refused, label: row.label };
  return { shortcut: [...modifierParts(held, row.modifier), row.name].join('+') };
}

/** Records a key press by its physical key; null while only modifiers are held. */
export function recordKey(event: ShortcutKeyEvent, modifierAlone = false): Recorded | null {
  const row = rowOfCode(event.code);
  if (!modifierAlone && (row?.modifier !== undefined || MODIFIER_KEYS.has(event.key))) return null;
  return recorded(row, event, event.code || event.key);
}

/** Records a mouse button, modifiers included. */
export function recordButton(event: ShortcutPointerEvent): Recorded {
  return recorded(rowOfButton(event.button), event, `Maustaste ${event.button + 1}`);
}

/** The shortcut string of a mouse button, or null for a button no shortcut can name. */
export function shortcutFromPointerEvent(event: ShortcutPointerEvent): string | null {
  const result = recordButton(event);
  return 'shortcut' in result ? result.shortcut : null;
}

export interface ParsedShortcut {
  modifiers: Set<string>;
  row: KeyRow;
}

/** What is wrong with a stored shortcut: the key as shown and why; null when it can be bound. */
export interface ShortcutProblem {
  label: string;
  reason: string;
}

/**
 * Reads a shortcut as the host does: modifier names and one key name joined by "+", the last
 * key part winning. The key name must be in the key table and bindable.
 */
export function parseShortcut(shortcut: string): ParsedShortcut | ShortcutProblem {
  const text = canonical(shortcut.trim());
  const modifiers = new Set<string>();
  let key: string | null = null;
  for (const raw of text.split('+')) {
    const part = raw.trim();
    const modifier = modifierOfName(part);
    if (modifier) modifiers.add(modifier.flag);
    else key = part;
  }
  if (text === '' || key === null || key.trim() === '') {
    return { label: formatShortcut(shortcut.trim()) || '(leer)', reason: 'keine Taste angegeben' };
  }
  const row = rowOfName(key.trim());
  if (!row) return { label: key, reason: UNKNOWN_KEY };
  if (row.refused) return { label: row.label, reason: row.refused };
  return { modifiers, row };
}

/** Why the shortcut cannot be bound, or null when it can. */
export function shortcutProblem(shortcut: string): ShortcutProblem | null {
  const parsed = parseShortcut(shortcut);
  return 'row' in parsed ? null : parsed;
}

const DISPLAY_NAMES: Record<string, string> = {
  CmdOrControl: 'Ctrl',
  CommandOrControl: 'Ctrl',
  Meta: 'Win',
  ...Object.fromEntries(MODIFIERS.map((m) => [m.write, m.label])),
};

/** Display form: "Control+Shift+R" → "Ctrl + Shift + R", "Super+Numpad1" → "Win + Num 1". */
export function formatShortcut(shortcut: string): string {
  return shortcut
    .split('+')
    .map((part) => DISPLAY_NAMES[part] ?? rowOfName(part)?.label ?? part)
    .join(' + ');
}

function canonical(shortcut: string): string {
  return shortcut.replaceAll('CommandOrControl', 'Control').replaceAll('CmdOrControl', 'Control');
}

/** Whether two shortcut texts name the same key with the same modifiers. */
export function sameShortcut(pressed: string, shortcut: string): boolean {
  const a = parseShortcut(pressed);
  const b = parseShortcut(shortcut);
  if (!('row' in a) || !('row' in b)) return false;
  if (a.row !== b.row || a.modifiers.size !== b.modifiers.size) return false;
  return [...a.modifiers].every((m) => b.modifiers.has(m));
}

/**
 * Whether the event is exactly the shortcut: the same key, and the modifiers held exactly those
 * of the shortcut. A lone modifier key counts as the key.
 */
export function matchesShortcut(event: ShortcutKeyEvent, shortcut: string): boolean {
  const pressed = shortcutFromKeyEvent(event, { modifierAlone: true });
  return pressed !== null && sameShortcut(pressed, shortcut);
}

/** Whether the mouse button (with its modifiers) is exactly the shortcut. */
export function matchesPointer(event: ShortcutPointerEvent, shortcut: string): boolean {
  const pressed = shortcutFromPointerEvent(event);
  return pressed !== null && sameShortcut(pressed, shortcut);
}
