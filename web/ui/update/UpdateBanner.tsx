import type { UpdateStatus } from './updateStatus';

/** The main screen's notice while a newer version is offered. */
export function UpdateBanner(props: {
  status: UpdateStatus | null;
  busy: boolean;
  onUpdate: () => void;
}) {
  const { status } = props;
  if (status?.kind !== 'available') return null;
  return (
    <section className="card update-banner" role="status">
      <p>
        Update <strong>{status.version}</strong> ist verfügbar (aktuell {status.current}).
      </p>
      <button type="button" disabled={props.busy} onClick={props.onUpdate}>
        {props.busy ? 'Aktualisiere…' : 'Update installieren & neu starten'}
      </button>
    </section>
  );
}
