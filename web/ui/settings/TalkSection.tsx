import { useMicLevel } from '../../services/micLevel';
import type { ClientSettings } from '../../services/settings';
import { MAX_PTT_RELEASE_DELAY_MS } from '../../services/settings';
import {
  formatShortcut,
  PTT_OK,
  PttNotice,
  RecordButton,
  type Capture,
  type PttBindingStatus,
} from '../ptt';
import { LevelMeter } from './LevelMeter';
import { CheckboxRow, Section, SettingsRow, WideRow } from './rows';
import { PercentSlider } from '../PercentSlider';

/** "Sprechen": talk mode, push-to-talk key, threshold with the live level. */
export function TalkSection(props: {
  open: boolean;
  settings: ClientSettings;
  onChange: (next: ClientSettings) => void;
  capture: Capture;
  localLevel: number;
  voiceConnected: boolean;
  pttStatus?: PttBindingStatus;
}) {
  const { settings, capture, voiceConnected } = props;
  const vad = settings.talkMode === 'vad';
  // The sheet opens the microphone itself only when no voice session measures it already.
  const preview = useMicLevel(props.open && vad && !voiceConnected, settings.microphoneId);
  const shownLevel = voiceConnected ? props.localLevel : preview.level;
  const levelPercent = Math.min(100, Math.round(shownLevel * 100));
  const shortcut = formatShortcut(settings.pttShortcut);
  const change = (patch: Partial<ClientSettings>) => props.onChange({ ...settings, ...patch });

  return (
    <Section title="Sprechen">
      <SettingsRow
        label="Modus"
        hint="Push-to-Talk: Taste halten. Voice Activation: Mikro öffnet ab Schwelle."
      >
        <select
          aria-label="Modus"
          value={settings.talkMode}
          onChange={(e) => change({ talkMode: e.target.value === 'vad' ? 'vad' : 'ptt' })}
        >
          <option value="ptt">Push-to-Talk</option>
          <option value="vad">Voice Activation</option>
        </select>
      </SettingsRow>
      {!vad && <PttKeyRows settings={settings} change={change} capture={capture} />}
      <PttNotice shortcut={settings.pttShortcut} status={props.pttStatus ?? PTT_OK} />
      {vad && (
        <>
          <ThresholdRow
            threshold={settings.vadThreshold}
            levelPercent={levelPercent}
            voiceConnected={voiceConnected}
            previewError={preview.error}
            onChange={(vadThreshold) => change({ vadThreshold })}
          />
          <SettingsRow
            label="PTT als Notfall-Taste"
            hint={`Optional halten = Mikro erzwingen (${shortcut})`}
          >
            <RecordButton capture={capture} idle={shortcut} busy="Taste…" idleClass="ghost" />
          </SettingsRow>
        </>
      )}
    </Section>
  );
}

/** Hold or toggle, the release delay and the local tones. */
function PttModeRows(props: {
  settings: ClientSettings;
  change: (patch: Partial<ClientSettings>) => void;
}) {
  const { settings, change } = props;
  const toggle = settings.pttMode === 'toggle';
  return (
    <>
      <SettingsRow
        label="PTT-Verhalten"
        hint="Halten: offen solange gedrückt. Umschalten: einmal drücken öffnet, nochmal schließt."
      >
        <select
          aria-label="PTT-Verhalten"
          value={settings.pttMode}
          onChange={(e) => change({ pttMode: e.target.value === 'toggle' ? 'toggle' : 'hold' })}
        >
          <option value="hold">Halten</option>
          <option value="toggle">Umschalten</option>
        </select>
      </SettingsRow>
      {!toggle && (
        <WideRow
          label={`Nachlaufzeit · ${settings.pttReleaseDelayMs} ms`}
          hint="So lange bleibt das Mikro nach dem Loslassen offen, damit die letzte Silbe durchkommt."
        >
          <input
            type="range"
            aria-label="Nachlaufzeit"
            min={0}
            max={MAX_PTT_RELEASE_DELAY_MS}
            step={10}
            value={settings.pttReleaseDelayMs}
            onChange={(e) => change({ pttReleaseDelayMs: Number(e.target.value) })}
          />
        </WideRow>
      )}
      <CheckboxRow
        label="Töne beim Öffnen und Schließen"
        hint="Kurzer Ton nur für dich, wenn das Mikro auf- und zugeht."
        checked={settings.pttSoundCues}
        onChange={(pttSoundCues) => change({ pttSoundCues })}
      />
    </>
  );
}

/** The voice-activation threshold with the live level under it. */
function ThresholdRow(props: {
  threshold: number;
  levelPercent: number;
  voiceConnected: boolean;
  previewError: string | null;
  onChange: (threshold: number) => void;
}) {
  const { levelPercent, voiceConnected } = props;
  const thresholdPercent = Math.round(props.threshold * 100);
  return (
    <WideRow
      label={`Aktivierungsschwelle · ${thresholdPercent}%`}
      hint="Höher = weniger empfindlich. Grün = dein Pegel, Strich = Schwelle."
    >
      <PercentSlider
        fraction={props.threshold}
        min={1}
        max={100}
        label="Aktivierungsschwelle"
        onChange={props.onChange}
      />
      <LevelMeter levelPercent={levelPercent} thresholdPercent={thresholdPercent} />
      <p className="muted small live-level">
        Live-Pegel {levelPercent}%{voiceConnected ? ' (verbunden)' : ' (Vorschau)'}
        {!voiceConnected && props.previewError ? ` · ${props.previewError}` : ''} · sprich etwas —
        Balken sollte mitgehen
      </p>
    </WideRow>
  );
}

/** The push-to-talk key with hold or toggle, the release delay and the local tones. */
function PttKeyRows(props: {
  settings: ClientSettings;
  change: (patch: Partial<ClientSettings>) => void;
  capture: Capture;
}) {
  const { settings, change, capture } = props;
  const shortcut = formatShortcut(settings.pttShortcut);
  return (
    <>
      <SettingsRow
        label="PTT-Taste"
        hint="Taste oder Maustaste (Mitte, 4, 5) – ins Feld klicken, dann drücken"
      >
        <RecordButton capture={capture} idle={shortcut} busy="Taste drücken…" idleClass="ghost" />
      </SettingsRow>
      <PttModeRows settings={settings} change={change} />
    </>
  );
}
