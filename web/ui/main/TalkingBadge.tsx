/** A lit dot while someone talks; screen readers hear "spricht". Nothing while silent. */
export function TalkingBadge(props: { talking: boolean }) {
  return (
    <span
      className={props.talking ? 'talking-badge on' : 'talking-badge'}
      role={props.talking ? 'img' : undefined}
      aria-label={props.talking ? 'spricht' : undefined}
      aria-hidden={props.talking ? undefined : true}
    />
  );
}
