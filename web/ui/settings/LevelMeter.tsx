import { useState } from 'react';

/** How long the bar takes to sink to a lower level while it holds its peaks. */
export const LEVEL_FALL_MS = 450;

/**
 * The live level bar ("Grün") with the threshold mark ("Strich"). With `hold` the bar rises at
 * once and sinks slowly, so a short syllable is seen rather than a flicker.
 */
export function LevelMeter(props: {
  levelPercent: number;
  thresholdPercent: number;
  hold?: boolean;
  className?: string;
}) {
  const rising = useRising(props.levelPercent);
  const fill = { width: `${props.levelPercent}%` };
  const style =
    props.hold && !rising ? { ...fill, transitionDuration: `${LEVEL_FALL_MS}ms` } : fill;
  return (
    <div className={`level-meter ${props.className ?? ''}`.trim()} aria-hidden="true">
      <div className="level-meter-fill" style={style} />
      <div
        className="level-meter-mark"
        style={{ left: `${Math.min(100, props.thresholdPercent)}%` }}
      />
    </div>
  );
}

/** Whether `value` last moved up (or has not moved yet). */
function useRising(value: number): boolean {
  const [last, setLast] = useState(value);
  const [rising, setRising] = useState(true);
  // Information from the previous render, kept the way React documents it: set during render.
  if (value !== last) {
    setLast(value);
    setRising(value > last);
  }
  return rising;
}
