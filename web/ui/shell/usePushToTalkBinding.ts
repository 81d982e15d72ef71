import { useEffect, useRef } from 'react';
import type { ShellDeps } from './deps';

/**
 * While voice is connected the push-to-talk shortcut is bound; a changed shortcut is bound anew
 * at once. Releasing a binding also releases talking, since neither the host nor the binding
 * sends a release when a binding ends. A binding still being set up when it is let go is
 * released as soon as it is ready.
 */
export function usePushToTalkBinding(
  deps: ShellDeps,
  voiceConnected: boolean,
  shortcut: string,
  holdToTalk: (held: boolean) => Promise<void>,
) {
  const holdRef = useRef(holdToTalk);
  useEffect(() => {
    holdRef.current = holdToTalk;
  }, [holdToTalk]);

  useEffect(() => {
    if (!voiceConnected) return;
    let released = false;
    let unbind: (() => void) | null = null;
    void deps
      .bindPushToTalk(shortcut, {
        onDown: () => void holdRef.current(true),
        onUp: () => void holdRef.current(false),
      })
      .then((u) => {
        if (released) u();
        else unbind = u;
      });
    return () => {
      released = true;
      unbind?.();
      void holdRef.current(false);
    };
  }, [deps, voiceConnected, shortcut]);
}
