import { useCallback, useEffect, useRef, useState } from 'react';
import { refusedAtRecording } from './pttTexts';
import { recordButton, recordKey, type Recorded } from './shortcut';

/** What the record field spreads on itself: mouse buttons are recorded there and only there. */
export interface RecordFieldProps {
  onPointerDown: (event: React.PointerEvent) => void;
  onContextMenu: (event: React.MouseEvent) => void;
}

/**
 * One capture at a time for a new push-to-talk shortcut. While it runs every key press of the
 * window is taken before other handlers see it, and the record field takes mouse buttons; Escape
 * ends it and keeps the old shortcut; a modifier pressed and let go on its own records that
 * modifier key; a key or button that cannot be bound is refused with the reason and the capture
 * goes on, as it does for a shortcut `refuse` answers with a reason. It also ends when the owner
 * goes away, so a stray key press later is never taken.
 */
export function useShortcutCapture(
  onCaptured: (shortcut: string) => void,
  refuse?: (shortcut: string) => string | null,
): {
  capturing: boolean;
  start: () => void;
  stop: () => void;
  error: string | null;
  fieldProps: RecordFieldProps;
} {
  const [capturing, setCapturing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const onCapturedRef = useRef(onCaptured);
  const refuseRef = useRef(refuse);
  useEffect(() => {
    onCapturedRef.current = onCaptured;
    refuseRef.current = refuse;
  }, [onCaptured, refuse]);
  const doneRef = useRef(false);

  /** True when the capture ended with this recording. */
  const take = useCallback((result: Recorded | null): boolean => {
    if (result === null || doneRef.current) return false;
    const refusal = refusalOf(result, refuseRef.current);
    if ('refused' in result || refusal !== null) {
      setError(refusal);
      return false;
    }
    doneRef.current = true;
    setError(null);
    setCapturing(false);
    onCapturedRef.current(result.shortcut);
    return true;
  }, []);

  const cancel = useCallback(() => {
    setError(null);
    setCapturing(false);
  }, []);
  useCaptureKeys(capturing, take, doneRef, cancel);

  const fieldProps: RecordFieldProps = {
    onPointerDown: (event) => {
      if (!capturing) return;
      event.preventDefault();
      take(recordButton(event));
    },
    onContextMenu: (event) => {
      if (capturing) event.preventDefault();
    },
  };

  const start = useCallback(() => {
    setError(null);
    setCapturing(true);
  }, []);
  const stop = useCallback(() => setCapturing(false), []);
  return { capturing, start, stop, error, fieldProps };
}

/** Why a recording cannot be taken: a key that cannot be bound, or one `refuse` turns down. */
function refusalOf(result: Recorded, refuse?: (shortcut: string) => string | null): string | null {
  if ('refused' in result) return refusedAtRecording(result.label, result.refused);
  return refuse?.(result.shortcut) ?? null;
}

/** Ends a running capture when its sheet closes, so a later key press is never taken as the key. */
export function useCaptureEndsWhenClosed(open: boolean, stop: () => void): void {
  useEffect(() => {
    if (!open) stop();
  }, [open, stop]);
}

/**
 * While capturing, every key press of the window is taken before other handlers see it. Escape
 * cancels; a modifier pressed and let go on its own is recorded on release.
 */
function useCaptureKeys(
  capturing: boolean,
  take: (result: Recorded | null) => boolean,
  doneRef: React.RefObject<boolean>,
  cancel: () => void,
) {
  useEffect(() => {
    if (!capturing) return;
    // Keys that arrive before the redraw removes the handler are swallowed but not taken.
    doneRef.current = false;
    let loneModifier: string | null = null;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (doneRef.current || event.repeat) return;
      if (event.key === 'Escape') {
        doneRef.current = true;
        cancel();
        return;
      }
      const result = recordKey(event);
      loneModifier = result === null ? event.code : null;
      take(result);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (doneRef.current || event.code !== loneModifier) return;
      event.preventDefault();
      event.stopPropagation();
      take(recordKey(event, true));
    };
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('keyup', onKeyUp, true);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('keyup', onKeyUp, true);
    };
  }, [capturing, take, doneRef, cancel]);
}
