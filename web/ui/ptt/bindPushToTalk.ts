import { isDesktopHost } from '../../host/detect';
import { pushToTalkSlot, type Unbind } from './hostKeyWatch';
import { PTT_OK, type PttBindingStatus } from './pttTexts';
import { matchesPointer, matchesShortcut, shortcutProblem } from './shortcut';

export type { Unbind };

export interface PushToTalkHandlers {
  onDown(): void;
  onUp(): void;
  /** How the binding stands: armed, refused, not armed, or its watch lost for a while. */
  onStatus?(status: PttBindingStatus): void;
}

const UNSUPPORTED = 'unsupported PTT key: ';

/** What the host's refusal means for the user. */
export function statusOfArmingError(shortcut: string, error: unknown): PttBindingStatus {
  const text = error instanceof Error ? error.message : String(error);
  if (text.startsWith(UNSUPPORTED)) {
    const problem = shortcutProblem(shortcut);
    return {
      kind: 'refused',
      shortcut,
      label: problem?.label ?? shortcut,
      reason: problem?.reason ?? 'der Host kennt diese Taste nicht',
    };
  }
  return { kind: 'arm-failed', shortcut, error: text };
}

export const PASSTHROUGH_FAILED = 'pass-through PTT failed, falling back to focused window:';

/** Key events of the client's own window: push-to-talk works only while it has the focus. */
export function bindInWindow(shortcut: string, handlers: PushToTalkHandlers): Unbind {
  let unbound = false;
  const onKeyDown = (event: KeyboardEvent) => {
    if (!unbound && !event.repeat && matchesShortcut(event, shortcut)) handlers.onDown();
  };
  const onKeyUp = (event: KeyboardEvent) => {
    if (!unbound && matchesShortcut(event, shortcut)) handlers.onUp();
  };
  // A key released in another window never reaches this one, so losing the focus ends talking.
  const onBlur = () => {
    if (!unbound) handlers.onUp();
  };
  const onPointerDown = (event: PointerEvent) => {
    if (!unbound && matchesPointer(event, shortcut)) handlers.onDown();
  };
  const onPointerUp = (event: PointerEvent) => {
    if (!unbound && matchesPointer(event, shortcut)) handlers.onUp();
  };
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', onBlur);
  window.addEventListener('pointerdown', onPointerDown, true);
  window.addEventListener('pointerup', onPointerUp, true);
  return () => {
    unbound = true;
    window.removeEventListener('keydown', onKeyDown, true);
    window.removeEventListener('keyup', onKeyUp, true);
    window.removeEventListener('blur', onBlur);
    window.removeEventListener('pointerdown', onPointerDown, true);
    window.removeEventListener('pointerup', onPointerUp, true);
  };
}

/**
 * Binds a shortcut to press and release callbacks. Inside the desktop host the host's
 * system-wide hook reports the key, so it works while the game has the focus; outside the host,
 * for a blank shortcut, or when arming fails, the client's own window is watched instead.
 * Never rejects.
 */
export async function bindPushToTalk(
  shortcut: string,
  handlers: PushToTalkHandlers,
): Promise<Unbind> {
  if (isDesktopHost() && shortcut.trim() !== '') {
    try {
      return await pushToTalkSlot.bind(shortcut, handlers);
    } catch (error) {
      console.warn(PASSTHROUGH_FAILED, error);
      handlers.onStatus?.(statusOfArmingError(shortcut, error));
      return bindInWindow(shortcut, handlers);
    }
  }
  const problem = shortcut.trim() === '' ? null : shortcutProblem(shortcut);
  handlers.onStatus?.(problem ? { kind: 'refused', shortcut, ...problem } : PTT_OK);
  return bindInWindow(shortcut, handlers);
}
