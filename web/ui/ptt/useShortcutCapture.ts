import { useCallback, useEffect, useRef, useState } from 'react';
import { shortcutFromKeyEvent } from './shortcut';

/**
 * One key capture at a time for a new push-to-talk shortcut. While it runs every key press of
 * the window is taken before other handlers see it; Escape ends it and keeps the old shortcut, a
 * modifier on its own keeps it running, any other key ends it with the new shortcut. The capture
 * also ends when the owner goes away, so a stray key press later is never taken as a shortcut.
 */
export function useShortcutCapture(onCaptured: (shortcut: string) => void): {
  capturing: boolean;
  start: () => void;
  stop: () => void;
} {
  const [capturing, setCapturing] = useState(false);
  const onCapturedRef = useRef(onCaptured);
  useEffect(() => {
    onCapturedRef.current = onCaptured;
  }, [onCaptured]);

  useEffect(() => {
    if (!capturing) return;
    // Keys that arrive before the redraw removes the handler are swallowed but not taken.
    let done = false;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (done || event.repeat) return;
      if (event.key === 'Escape') {
        done = true;
        setCapturing(false);
        return;
      }
      const shortcut = shortcutFromKeyEvent(event);
      if (shortcut === null) return;
      done = true;
      setCapturing(false);
      onCapturedRef.current(shortcut);
    };
    window.addEventListener('keydown', onKeyDown, true);
    return () => window.removeEventListener('keydown', onKeyDown, true);
  }, [capturing]);

  const start = useCallback(() => setCapturing(true), []);
  const stop = useCallback(() => setCapturing(false), []);
  return { capturing, start, stop };
}
