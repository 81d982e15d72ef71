import type { RemoteLevel } from '../voice';
import { RemoteLevels } from './RemoteLevels';

/** The debug read-outs of the user card, below the nearby list. */
export function DebugDetails(props: {
  connected: boolean;
  spatial3d: boolean;
  speakerText: string | null;
  statusText: string | null;
  error: string | null;
  remoteLevels: readonly RemoteLevel[];
  onOpenSettings: () => void;
}) {
  return (
    <>
      {props.connected && (
        <p className="muted audio-mode-hint">
          Audio: Falloff immer · 3D-Pan <strong>{props.spatial3d ? 'AN' : 'AUS'}</strong>{' '}
          <button type="button" className="linkish" onClick={props.onOpenSettings}>
            in Einstellungen ändern
          </button>
        </p>
      )}
      {props.speakerText && <pre className="pre">{props.speakerText}</pre>}
      {props.statusText && <pre className="pre">{props.statusText}</pre>}
      {props.error && <p className="error">{props.error}</p>}
      {props.connected && <RemoteLevels levels={props.remoteLevels} spatial3d={props.spatial3d} />}
    </>
  );
}

/** Pins the solo test tone at the own position, or stops it. */
export function SpeakerButton(props: { on: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      className={props.on ? 'ptt-on' : 'ghost'}
      title="Testton an aktueller Weltposition pinnen"
      onClick={props.onToggle}
    >
      {props.on ? 'Test-Lautsprecher: AN' : 'Test-Lautsprecher (hier pinnen)'}
    </button>
  );
}
