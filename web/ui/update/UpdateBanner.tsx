import { downloadPageUrl } from '../../deployment';
import { DownloadLink } from './DownloadLink';
import type { UpdateStatus } from './updateStatus';

/** Why the offer comes as a link: the tooltip of the one-line notice. */
export const NOT_INSTALLABLE =
  'Automatisches Installieren ist auf diesem System nicht möglich – die neue Version gibt es auf der Download-Seite.';

/**
 * The main screen's notice while a newer version is offered and not put off with "Später". Where
 * this system can install it, a card with the installation button; where it cannot, one line with
 * the version and a link to the download page, so the main screen keeps its room.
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
  if (status.installable === false) {
    return (
      <section className="card update-banner update-manual" role="status">
        <p className="update-manual-text" title={NOT_INSTALLABLE}>
          Update <strong>{status.version}</strong> verfügbar:
        </p>
        <DownloadLink url={downloadPageUrl} />
        {props.onLater && <LaterButton onLater={props.onLater} />}
      </section>
    );
  }
  return (
    <section className="card update-banner" role="status">
      <p>
        Update <strong>{status.version}</strong> ist verfügbar (aktuell {status.current}).
      </p>
      <div className="row">
        <button type="button" disabled={props.busy} onClick={props.onUpdate}>
          {props.busy ? 'Aktualisiere…' : 'Update installieren & neu starten'}
        </button>
        {props.onLater && <LaterButton onLater={props.onLater} />}
      </div>
    </section>
  );
}

function LaterButton(props: { onLater: () => void }) {
  return (
    <button type="button" className="ghost" onClick={props.onLater}>
      Später
    </button>
  );
}
