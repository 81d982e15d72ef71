import type { UpdateStatus } from './updateStatus';

export const NOT_INSTALLABLE =
  'Automatisches Installieren ist auf diesem System nicht möglich – bitte die neue Version von Hand installieren.';

/**
 * The main screen's notice while a newer version is offered and not put off with "Später".
 * Where this system cannot install it, the notice says so instead of offering the installation.
 */
export function UpdateBanner(props: {
  status: UpdateStatus | null;
  shown?: boolean;
  busy: boolean;
  onUpdate: () => void;
  onLater?: () => void;
}) {
  const { status } = props;
  if (status?.kind !== 'available' || props.shown === false) return null;
  const installable = status.installable !== false;
  return (
    <section className="card update-banner" role="status">
      <p>
        Update <strong>{status.version}</strong> ist verfügbar (aktuell {status.current}).
      </p>
      {!installable && <p className="muted not-installable">{NOT_INSTALLABLE}</p>}
      <div className="row">
        {installable && (
          <button type="button" disabled={props.busy} onClick={props.onUpdate}>
            {props.busy ? 'Aktualisiere…' : 'Update installieren & neu starten'}
          </button>
        )}
        {props.onLater && (
          <button type="button" className="ghost" onClick={props.onLater}>
            Später
          </button>
        )}
      </div>
    </section>
  );
}
