/** A slider over whole percentages for a value kept as a fraction (volumes, the threshold). */
export function PercentSlider(props: {
  fraction: number;
  min: number;
  max: number;
  label: string;
  onChange: (fraction: number) => void;
}) {
  return (
    <input
      type="range"
      min={props.min}
      max={props.max}
      step={1}
      value={Math.round(props.fraction * 100)}
      aria-label={props.label}
      onChange={(event) => props.onChange(Number(event.target.value) / 100)}
    />
  );
}
