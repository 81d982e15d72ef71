import { isDesktopHost } from '../../host/detect';
import { PTT_OK, type PttBindingStatus } from './pttTexts';
import { matchesPointer, matchesShortcut, shortcutProblem } from './shortcut';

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

export type Unbind = () => void;

export const PASSTHROUGH_FAILED = 'pass-through PTT failed, falling back to focused window:';

/**
 * Number of the latest `set_ptt_passthrough` this page has sent. The host watches one shortcut
 * at a time, so a binding whose arming finished late must not disarm a newer binding's watch.
 */
let latestArmRequest = 0;

async function bindThroughHost(shortcut: string, handlers: PushToTalkHandlers): Promise<Unbind> {
  const [{ invoke }, { listen }] = await Promise.all([
    import('../../host/core'),
    import('../../host/event'),
  ]);
  const request = ++latestArmRequest;
  await invoke<null>('set_ptt_passthrough', { shortcut });
  let unbound = false;
  const stopListening = await listen<{ state?: unknown }>('ptt-state', (event) => {
    if (unbound) return;
    const state = event.payload?.state;
    if (state === 'Pressed') handlers.onDown();
    else if (state === 'Released') handlers.onUp();
  });
  const stopWatching = await listen<{ status?: unknown }>('ptt-hook', (event) => {
    if (unbound) return;
    const status = event.payload?.status;
    if (status === 'lost') handlers.onStatus?.({ kind: 'lost', shortcut });
    else if (status === 'rearmed') handlers.onStatus?.(PTT_OK);
  }).catch(() => () => undefined);
  handlers.onStatus?.(PTT_OK);
  return () => {
    if (unbound) return;
    unbound = true;
    stopListening();
    stopWatching();
    if (request === latestArmRequest) {
      void invoke<null>('clear_ptt_passthrough').catch(() => undefined);
    }
  };
}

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
      return await bindThroughHost(shortcut, handlers);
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
