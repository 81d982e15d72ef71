import { isDesktopHost } from '../../host/detect';
import { matchesShortcut } from './shortcut';

export interface PushToTalkHandlers {
  onDown(): void;
  onUp(): void;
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
  return () => {
    if (unbound) return;
    unbound = true;
    stopListening();
    if (request === latestArmRequest) {
      void invoke<null>('clear_ptt_passthrough').catch(() => undefined);
    }
  };
}

/** Key events of the client's own window: push-to-talk works only while it has the focus. */
function bindInWindow(shortcut: string, handlers: PushToTalkHandlers): Unbind {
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
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('keyup', onKeyUp, true);
  window.addEventListener('blur', onBlur);
  return () => {
    unbound = true;
    window.removeEventListener('keydown', onKeyDown, true);
    window.removeEventListener('keyup', onKeyUp, true);
    window.removeEventListener('blur', onBlur);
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
    }
  }
  return bindInWindow(shortcut, handlers);
}
