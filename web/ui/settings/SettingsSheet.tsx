import { isDesktopHost } from '../../host/detect';
import type { ClientSettings } from '../../services/settings';
import {
  takenByOtherKey,
  useCaptureEndsWhenClosed,
  useShortcutCapture,
  type PttBindingStatus,
} from '../ptt';
import { downloadPageUrl } from '../../deployment';
import { DownloadLink, updateStatusText, type UpdateStatus } from '../update';
import { AudioSection } from './AudioSection';
import { MicTestRow } from './MicTestRow';
import { CheckboxRow, Section, SettingsRow } from './rows';
import { TalkSection } from './TalkSection';
import { useModalDialog } from './useModalDialog';
import { WhisperSection } from './WhisperSection';
import { useDeviceLists, useRefreshedChoices } from './useDeviceLists';

export interface SettingsSheetProps {
  open: boolean;
  settings: ClientSettings;
  onClose: () => void;
  onChange: (next: ClientSettings) => void;
  appVersion?: string;
  updateStatus?: UpdateStatus | null;
  onCheckUpdate?: () => void;
  updateBusy?: boolean;
  localLevel?: number;
  voiceConnected?: boolean;
  pttStatus?: PttBindingStatus;
  /** The host refused the whisper key, so only this window watches it. */
  whisperKeyInWindowOnly?: boolean;
}

/** The modal settings panel; every change is handed on at once as a whole new record. */
export function SettingsSheet(props: SettingsSheetProps) {
  const { open, settings, onChange } = props;
  // A call holds the microphone: the names may show only from then on.
  const lists = useDeviceLists(open, props.voiceConnected ?? false);
  const { microphones, outputs, listed } = lists;
  useRefreshedChoices(lists, settings, onChange);
  const capture = useShortcutCapture(
    (pttShortcut) => onChange({ ...settings, pttShortcut }),
    takenByOtherKey(settings.whisperShortcut, 'Flüster-Taste'),
  );
  useCaptureEndsWhenClosed(open, capture.stop);
  const dialogRef = useModalDialog(open, props.onClose);

  return (
    <>
      {open && (
        <div className="sheet-backdrop" onClick={props.onClose}>
          <div
            ref={dialogRef}
            className="card sheet-panel"
            role="dialog"
            aria-modal="true"
            aria-labelledby="settings-title"
            onClick={(event) => event.stopPropagation()}
          >
            <div className="sheet-header">
              <h2 id="settings-title">Einstellungen</h2>
              <button type="button" className="ghost" onClick={props.onClose}>
                Schließen
              </button>
            </div>
            <TalkSection
              open={open}
              settings={settings}
              onChange={onChange}
              capture={capture}
              localLevel={props.localLevel ?? 0}
              voiceConnected={props.voiceConnected ?? false}
              pttStatus={props.pttStatus}
            />
            <WhisperSection {...props} />
            <AudioSection
              settings={settings}
              onChange={onChange}
              microphones={microphones}
              outputs={outputs}
              listed={listed}
            />
            <MicTestRow {...props} />
            <AppSection {...props} />
            <DeveloperSection {...props} />
            <p className="muted small sheet-footer">Wird auf diesem Gerät gespeichert.</p>
          </div>
        </div>
      )}
    </>
  );
}

function DeveloperSection({ settings, onChange }: SettingsSheetProps) {
  return (
    <Section title="Entwickler">
      <CheckboxRow
        label="Debug-Info"
        hint="Weltpositionen, Test-Lautsprecher, Remote-Pegel und Verbindungsdetails."
        checked={settings.debug}
        onChange={(debug) => onChange({ ...settings, debug })}
      />
    </Section>
  );
}

/**
 * The version row's hint: the update status, with the download link for an offer this system
 * cannot install and, in debug mode, the host's own words of a failure.
 */
function UpdateHint(props: { status: UpdateStatus | null | undefined; debug: boolean }) {
  const { status } = props;
  const text =
    updateStatusText(status) ?? 'Updates aktualisieren automatisch die App und starten sie neu.';
  const detail = props.debug && status?.kind === 'error' && status.detail;
  const manual = status?.kind === 'available' && status.installable === false;
  return (
    <>
      {text}
      {detail && <span className="mono"> ({detail})</span>}
      {manual && (
        <>
          {' '}
          <DownloadLink url={downloadPageUrl} />
        </>
      )}
    </>
  );
}

function AppSection(props: SettingsSheetProps) {
  const hint = <UpdateHint status={props.updateStatus} debug={props.settings.debug} />;
  return (
    <Section title="App">
      <SettingsRow label={`Version ${props.appVersion ?? '…'}`} hint={hint}>
        {props.onCheckUpdate && (
          <button
            type="button"
            className="ghost"
            disabled={props.updateBusy}
            onClick={props.onCheckUpdate}
          >
            {props.updateBusy ? 'Bitte warten…' : 'Nach Updates suchen'}
          </button>
        )}
      </SettingsRow>
      {isDesktopHost() && (
        <CheckboxRow
          label="Beim Schließen im Tray bleiben"
          hint="Das Fenster schließt sich in den Infobereich; Beenden über das Tray-Symbol."
          checked={props.settings.closeToTray}
          onChange={(closeToTray) => props.onChange({ ...props.settings, closeToTray })}
        />
      )}
    </Section>
  );
}
