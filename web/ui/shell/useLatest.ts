import { useLayoutEffect, useRef, type RefObject } from 'react';

/** A read-only view of `value` as of the last redraw, for callbacks and timers made earlier. */
export function useLatest<T>(value: T): Readonly<RefObject<T>> {
  const ref = useRef(value);
  useLayoutEffect(() => {
    ref.current = value;
  }, [value]);
  return ref;
}
