import { formatAzimuth, formatFixed, formatPercent } from '../format';
import type { RemoteLevel } from '../voice';

/** Level, distance, gain and direction of every remote voice (debug mode, while connected). */
export function RemoteLevels(props: { levels: readonly RemoteLevel[]; spatial3d: boolean }) {
  return (
    <div className="remote-levels">
      <p className="muted small-caption">
        Remotes — Pegel / Distanz / Gain{props.spatial3d ? ' / Richtung' : ''}:
      </p>
      {props.levels.length === 0 ? (
        <p className="muted small-text">Noch keine Remote-Tracks — Freund verbindet Voice + PTT.</p>
      ) : (
        props.levels.map((remote) => <RemoteLevelEntry key={remote.identity} remote={remote} />)
      )}
    </div>
  );
}

export function remoteLine(remote: RemoteLevel): string {
  return remote.identity + remoteFigures(remote);
}

/** The part of the line after the identity: distance, gain and direction. */
function remoteFigures(remote: RemoteLevel): string {
  let line =
    remote.distM == null
      ? ' · noch keine Position'
      : ` · ${formatFixed(remote.distM)} m · gain ${formatPercent(remote.gain)}%`;
  if (remote.direction) {
    line += ` · ${remote.direction}`;
    if (remote.azimuthDeg != null) line += formatAzimuth(remote.azimuthDeg);
  }
  return line;
}

function RemoteLevelEntry(props: { remote: RemoteLevel }) {
  const { remote } = props;
  const width = Math.min(100, Math.round(remote.level * 100));
  return (
    <div className="remote-level">
      <p className="mono muted">
        <bdi>{remote.identity}</bdi>
        {remoteFigures(remote)}
      </p>
      <div className="level-track">
        <div
          className="level-fill"
          style={{ width: `${width}%`, background: remote.level > 0.05 ? '#3dd68c' : '#1f8f5a55' }}
        />
      </div>
    </div>
  );
}
