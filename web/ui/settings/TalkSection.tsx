import { useMicLevel } from '../../services/micLevel';
import type { ClientSettings } from '../../services/settings';
import { formatShortcut } from '../ptt';
import { LevelMeter } from './LevelMeter';
import { Section, SettingsRow, WideRow } from './rows';
import { PercentSlider } from '../PercentSlider';

export interface Capture {
  capturing: boolean;
  start: () => void;
}

/** "Sprechen": talk mode, push-to-talk key, threshold with the live level. */
export function TalkSection(props: {
  open: boolean;
  settings: ClientSettings;
  onChange: (next: ClientSettings) => void;
  capture: Capture;
  localLevel: number;
  voiceConnected: boolean;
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
      {!vad && (
        <SettingsRow label="PTT-Taste" hint="Halten zum Sprechen">
          <CaptureButton capture={capture} idle={shortcut} busy="Taste drücken…" />
        </SettingsRow>
      )}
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
            <CaptureButton capture={capture} idle={shortcut} busy="Taste…" />
          </SettingsRow>
        </>
      )}
    </Section>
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

function CaptureButton(props: { capture: Capture; idle: string; busy: string }) {
  const { capturing, start } = props.capture;
  return (
    <button type="button" className={capturing ? 'ptt-on' : 'ghost'} onClick={start}>
      {capturing ? props.busy : props.idle}
    </button>
  );
}
