/** The raw world frame as debug mode shows it, below the user card. */
export function DebugWorld(props: { worldText: string; playersInFrame: number | null }) {
  return (
    <section className="card">
      <h2>Welt (Interesse)</h2>
      <p className="muted world-caption">
        SSE-Frame (steam_id + pos)
        {props.playersInFrame !== null && ` · ${props.playersInFrame} im Radius`}. LiveKit nur
        innerhalb der Hysterese.
      </p>
      <pre className="pre">{props.worldText}</pre>
    </section>
  );
}
