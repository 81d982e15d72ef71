import { formatShortcut, sameShortcut, shortcutProblem } from './shortcut';

/** How the push-to-talk binding stands, as the page learns it from the host. */
export type PttBindingStatus =
  | { kind: 'ok' }
  | { kind: 'refused'; shortcut: string; label: string; reason: string }
  | { kind: 'arm-failed'; shortcut: string; error: string }
  | { kind: 'lost'; shortcut: string };

export const PTT_OK: PttBindingStatus = { kind: 'ok' };

export const FOCUS_ONLY = 'Push-to-Talk wirkt jetzt nur, solange dieses Fenster den Fokus hat.';

/** The recorder's answer to a key or button that cannot be bound. */
export function refusedAtRecording(label: string, reason: string): string {
  return `„${label}“ geht nicht als PTT-Taste: ${reason}. Bitte eine andere Taste wählen.`;
}

/**
 * A recording refusal for a key the other watched key already has (`name`: "PTT-Taste" or
 * "Flüster-Taste"): one key cannot both talk and whisper. Null for any other shortcut.
 */
export function takenByOtherKey(other: string, name: string): (shortcut: string) => string | null {
  return (shortcut) =>
    other !== '' && sameShortcut(shortcut, other)
      ? `„${formatShortcut(shortcut)}“ ist schon die ${name}. Bitte eine andere Taste wählen.`
      : null;
}

/** The notice for the settings sheet and the main screen; null while all is well. */
export function bindingProblemText(status: PttBindingStatus): string | null {
  switch (status.kind) {
    case 'ok':
      return null;
    case 'refused':
      return `PTT-Taste „${status.label}“ wird nicht unterstützt: ${status.reason}. ${FOCUS_ONLY} Bitte eine andere Taste wählen.`;
    case 'arm-failed':
      // The host's own words (English, technical) stay in the console warning.
      return `PTT-Taste „${formatShortcut(status.shortcut)}“: die systemweite Tastenüberwachung ließ sich nicht einschalten. ${FOCUS_ONLY}`;
    case 'lost':
      return `PTT-Taste „${formatShortcut(status.shortcut)}“: die systemweite Tastenüberwachung ist ausgefallen und wird neu eingerichtet. Bis dahin: ${FOCUS_ONLY}`;
  }
}

/**
 * The push-to-talk notice for the stored shortcut: what the host said about it while bound, else
 * what the page itself can tell (a key no shortcut can name); null while all is well.
 */
export function pttNoticeText(shortcut: string, status: PttBindingStatus): string | null {
  if (status.kind !== 'ok' && status.shortcut === shortcut) return bindingProblemText(status);
  const problem = shortcut.trim() === '' ? null : shortcutProblem(shortcut);
  return problem ? bindingProblemText({ kind: 'refused', shortcut, ...problem }) : null;
}
