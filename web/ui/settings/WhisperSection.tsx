import { isDesktopHost } from '../../host/detect';
import {
  WHISPER_RANGE_MAX_M,
  WHISPER_RANGE_MIN_M,
  type ClientSettings,
} from '../../services/settings';
import {
  formatShortcut,
  RecordButton,
  takenByOtherKey,
  useCaptureEndsWhenClosed,
  useShortcutCapture,
} from '../ptt';
import { Section, SettingsRow, WideRow } from './rows';

/** What the whisper key's hint adds about where the key works. */
function whereTheKeyWorks(keyInWindowOnly: boolean): string {
  // Outside the host there is only this window, which needs no saying.
  if (!isDesktopHost()) return '';
  // The host watches it system-wide beside the push-to-talk key, unless it refused the key.
  return keyInWindowOnly
    ? ' Sie wirkt nur, solange dieses Fenster den Fokus hat.'
    : ' Sie wirkt auch, während das Spiel den Fokus hat.';
}

/** "Flüstern": the whisper key and how far a whisper reaches. */
export function WhisperSection(props: {
  open: boolean;
  settings: ClientSettings;
  onChange: (next: ClientSettings) => void;
  /** The host refused the whisper key, so only this window watches it. */
  whisperKeyInWindowOnly?: boolean;
}) {
  const { settings, onChange } = props;
  const capture = useShortcutCapture(
    (whisperShortcut) => onChange({ ...settings, whisperShortcut }),
    takenByOtherKey(settings.pttShortcut, 'PTT-Taste'),
  );
  useCaptureEndsWhenClosed(props.open, capture.stop);
  const key = settings.whisperShortcut;
  const where = whereTheKeyWorks(props.whisperKeyInWindowOnly ?? false);
  return (
    <Section title="Flüstern">
      <SettingsRow
        label="Flüster-Taste"
        hint={`Halten = Mikro offen, aber nur für Spieler in Flüsterweite.${where}`}
      >
        <RecordButton
          capture={capture}
          idle={key === '' ? 'Keine' : formatShortcut(key)}
          busy="Taste drücken…"
          idleClass="ghost"
        />
        {key !== '' && (
          <button
            type="button"
            className="ghost"
            onClick={() => onChange({ ...settings, whisperShortcut: '' })}
          >
            Entfernen
          </button>
        )}
      </SettingsRow>
      <WideRow
        label={`Flüsterweite · ${settings.whisperRangeM} m`}
        hint="Beim Flüstern erreicht dein Mikro nur Spieler in dieser Entfernung; der Sprachserver hält alle anderen fern."
      >
        <input
          type="range"
          aria-label="Flüsterweite"
          min={WHISPER_RANGE_MIN_M}
          max={WHISPER_RANGE_MAX_M}
          step={1}
          value={settings.whisperRangeM}
          onChange={(e) => onChange({ ...settings, whisperRangeM: Number(e.target.value) })}
        />
      </WideRow>
    </Section>
  );
}
