import type { AudioDeviceEntry } from '../../services/devices';
import type { ClientSettings } from '../../services/settings';
import { DeviceSelect } from './DeviceSelect';
import { CheckboxRow, Section, SettingsRow, WideRow } from './rows';

/** "Audio": devices, master volume and panning. */
export function AudioSection(props: {
  settings: ClientSettings;
  onChange: (next: ClientSettings) => void;
  microphones: AudioDeviceEntry[];
  outputs: AudioDeviceEntry[];
}) {
  const { settings } = props;
  const change = (patch: Partial<ClientSettings>) => props.onChange({ ...settings, ...patch });
  const masterPercent = Math.round(settings.masterVolume * 100);
  return (
    <Section title="Audio">
      <SettingsRow label="Mikrofon" hint="Eingabe. Mikrofon-Zugriff erlauben, um Namen zu sehen.">
        <DeviceSelect
          label="Mikrofon"
          devices={props.microphones}
          value={settings.microphoneId}
          onChange={(microphoneId) => change({ microphoneId })}
        />
      </SettingsRow>
      <SettingsRow label="Ausgabe" hint="Lautsprecher / Headset. Desktop-App (Chromium).">
        <DeviceSelect
          label="Ausgabe"
          devices={props.outputs}
          value={settings.outputDeviceId}
          onChange={(outputDeviceId) => change({ outputDeviceId })}
        />
      </SettingsRow>
      <WideRow
        label={`Gesamtlautstärke · ${masterPercent}%`}
        hint="Alle Spieler. Einzelpegel auf dem Hauptbildschirm (in der Nähe)."
      >
        <input
          type="range"
          min={0}
          max={150}
          step={1}
          value={masterPercent}
          aria-label="Gesamtlautstärke"
          onChange={(e) => change({ masterVolume: Number(e.target.value) / 100 })}
        />
      </WideRow>
      <CheckboxRow
        label="3D-Raumklang (experimentell)"
        hint="Entfernungs-Lautstärke ist immer aktiv. Links/Rechts aus Bewegung — experimentell."
        checked={settings.spatial3d}
        onChange={(spatial3d) => change({ spatial3d })}
      />
    </Section>
  );
}
