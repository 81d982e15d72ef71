import { useEffect, useRef, useState } from 'react';

/** How long the shown figure keeps the highest level: long enough to read it while one talks. */
export const LEVEL_HOLD_MS = 300;

/**
 * The level to show as a figure: it rises with the live level at once and sinks only once per
 * hold period, to the highest level of the period before. The live level changes fifty times a
 * second and drops between syllables; held, it can be read. 0 while not active.
 */
export function useHeldLevel(level: number, active: boolean): number {
  /** `shown`: the figure; `peak`: the highest level since the last tick. */
  const [hold, setHold] = useState({ shown: 0, peak: 0 });
  const latest = useRef(level);
  useEffect(() => {
    latest.current = level;
  }, [level]);
  // A new highest level is taken while rendering (React's way of following a changed input).
  if (level > hold.peak) setHold({ shown: Math.max(hold.shown, level), peak: level });

  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => {
      // The next period starts from where the level is now.
      setHold((last) => ({ shown: last.peak, peak: latest.current }));
    }, LEVEL_HOLD_MS);
    return () => {
      clearInterval(timer);
      setHold({ shown: 0, peak: 0 });
    };
  }, [active]);

  return active ? Math.max(level, hold.shown) : 0;
}
