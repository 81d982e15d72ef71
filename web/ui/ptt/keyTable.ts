/**
 * The bindable keys and mouse buttons, read from config/keys.json: the one list the host's parser
 * and key watches are generated from too.
 */
import table from '../../../config/keys.json';

export type ModifierFlag = 'ctrl' | 'alt' | 'shift' | 'win';

export interface KeyRow {
  /** What the page writes. */
  name: string;
  /** Other names the host accepts. */
  aliases?: string[];
  group: string;
  /** DOM `KeyboardEvent.code` values the key is recorded from. */
  codes?: string[];
  /** DOM pointer `button` numbers the button is recorded from. */
  buttons?: number[];
  /** German display text. */
  label: string;
  /** A lone modifier key: the class of modifier it is. */
  modifier?: ModifierFlag;
  /** Why it can never be bound. */
  refused?: string;
}

export interface ModifierNames {
  flag: ModifierFlag;
  names: string[];
  /** The name the page writes. */
  write: string;
  label: string;
}

export const KEY_ROWS: readonly KeyRow[] = table.keys as KeyRow[];
export const MODIFIERS: readonly ModifierNames[] = table.modifiers as ModifierNames[];

const byCode = new Map<string, KeyRow>();
const byButton = new Map<number, KeyRow>();
const byName = new Map<string, KeyRow>();
for (const row of KEY_ROWS) {
  for (const code of row.codes ?? []) byCode.set(code, row);
  for (const button of row.buttons ?? []) byButton.set(button, row);
  for (const name of [row.name, ...(row.aliases ?? [])]) byName.set(name.toLowerCase(), row);
}
const modifierByName = new Map<string, ModifierNames>();
for (const modifier of MODIFIERS) {
  for (const name of modifier.names) modifierByName.set(name, modifier);
}

export function rowOfCode(code: string): KeyRow | undefined {
  return byCode.get(code);
}

export function rowOfButton(button: number): KeyRow | undefined {
  return byButton.get(button);
}

/** A modifier name of the grammar (ASCII case ignored). */
export function modifierOfName(name: string): ModifierNames | undefined {
  return modifierByName.get(asciiLower(name));
}

function asciiLower(text: string): string {
  return text.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

/**
 * The row a key name stands for, read as the host reads it: "Key" and "Digit" (written exactly so)
 * before a letter or digit, a function key with leading zeros, every other name or alias without
 * regard to ASCII case. Refused rows included.
 */
export function rowOfName(name: string): KeyRow | undefined {
  if (name === '') return undefined;
  const fn = /^[Ff](\d+)$/.exec(name);
  if (fn) {
    const number = Number.parseInt(fn[1]!, 10);
    return number >= 1 && number <= 24 ? byName.get(`f${number}`) : undefined;
  }
  if (/^Digit\d$/.test(name)) return byName.get(name.slice(5));
  if (/^Key[A-Za-z]$/.test(name)) return byName.get(asciiLower(name.slice(3)));
  return byName.get(asciiLower(name));
}
