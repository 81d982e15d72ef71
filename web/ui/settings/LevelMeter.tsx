/** The live level bar ("Grün") with the threshold mark ("Strich"). */
export function LevelMeter(props: { levelPercent: number; thresholdPercent: number }) {
  return (
    <div className="level-meter" aria-hidden="true">
      <div className="level-meter-fill" style={{ width: `${props.levelPercent}%` }} />
      <div
        className="level-meter-mark"
        style={{ left: `${Math.min(100, props.thresholdPercent)}%` }}
      />
    </div>
  );
}
