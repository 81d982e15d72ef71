import { withDevice } from '../../services/deviceChoice';
import type { AudioDeviceEntry } from '../../services/devices';
import type { ClientSettings } from '../../services/settings';
import { DeviceSelect } from './DeviceSelect';
import { CheckboxRow, Section, SettingsRow, WideRow } from './rows';
import { PercentSlider } from '../PercentSlider';

/** "Audio": devices, microphone cleaning, master volume and panning. */
export function AudioSection(props: {
  settings: ClientSettings;
  onChange: (next: ClientSettings) => void;
  microphones: AudioDeviceEntry[];
  outputs: AudioDeviceEntry[];
  listed: boolean;
}) {
  const { settings } = props;
  const change = (patch: Partial<ClientSettings>) => props.onChange({ ...settings, ...patch });
  const masterPercent = Math.round(settings.masterVolume * 100);
  return (
    <Section title="Audio">
      <SettingsRow label="Mikrofon" hint="Eingabe. Mikrofon-Zugriff erlauben, um Namen zu sehen.">
        <DeviceSelect
          label="Mikrofon"
          role="microphone"
          devices={props.microphones}
          listed={props.listed}
          value={settings.microphoneId}
          onChange={(device) => props.onChange(withDevice(settings, 'microphone', device))}
        />
      </SettingsRow>
      <SettingsRow label="Ausgabe" hint="Lautsprecher / Headset. Desktop-App (Chromium).">
        <DeviceSelect
          label="Ausgabe"
          role="output"
          devices={props.outputs}
          listed={props.listed}
          value={settings.outputDeviceId}
          onChange={(device) => props.onChange(withDevice(settings, 'output', device))}
        />
      </SettingsRow>
      <WideRow
        label={`Gesamtlautstärke · ${masterPercent}%`}
        hint="Alle Spieler. Einzelpegel auf dem Hauptbildschirm (in der Nähe)."
      >
        <PercentSlider
          fraction={settings.masterVolume}
          min={0}
          max={150}
          label="Gesamtlautstärke"
          onChange={(masterVolume) => change({ masterVolume })}
        />
      </WideRow>
      <MicCleaningRows settings={settings} change={change} />
      <CheckboxRow
        label="3D-Raumklang (experimentell)"
        hint="Entfernungs-Lautstärke ist immer aktiv. Links/Rechts aus Bewegung — experimentell."
        checked={settings.spatial3d}
        onChange={(spatial3d) => change({ spatial3d })}
      />
    </Section>
  );
}

/** Noise suppression, echo cancellation and gain control of the microphone. */
function MicCleaningRows(props: {
  settings: ClientSettings;
  change: (patch: Partial<ClientSettings>) => void;
}) {
  const { settings, change } = props;
  return (
    <>
      <CheckboxRow
        label="Rauschunterdrückung"
        hint="Filtert Tastatur, Lüfter und Rauschen aus dem Mikro, bevor andere es hören."
        checked={settings.noiseSuppression}
        onChange={(noiseSuppression) => change({ noiseSuppression })}
      />
      <CheckboxRow
        label="Echounterdrückung"
        hint="Verhindert, dass andere sich über deine Lautsprecher selbst hören."
        checked={settings.echoCancellation}
        onChange={(echoCancellation) => change({ echoCancellation })}
      />
      <CheckboxRow
        label="Automatische Lautstärke"
        hint="Gleicht leises und lautes Sprechen am Mikro aus."
        checked={settings.autoGainControl}
        onChange={(autoGainControl) => change({ autoGainControl })}
      />
    </>
  );
}
