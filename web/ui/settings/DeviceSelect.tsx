import type { DeviceRole } from '../../services/deviceChoice';
import type { AudioDeviceEntry } from '../../services/devices';

/** What a stored device that is not in the list is called: its id means nothing to a player. */
const STORED: Record<DeviceRole, { listing: string; missing: string }> = {
  microphone: {
    listing: 'Gespeichertes Mikrofon',
    missing: 'Gespeichertes Mikrofon (nicht verfügbar)',
  },
  output: {
    listing: 'Gespeicherte Ausgabe',
    missing: 'Gespeicherte Ausgabe (nicht verfügbar)',
  },
};

/** The text of the stored choice while it is not among the listed devices. */
export function storedDeviceText(role: DeviceRole, listed: boolean): string {
  return listed ? STORED[role].missing : STORED[role].listing;
}

/**
 * A device drop-down: "Systemstandard" (the empty id), then the listed devices. `listed` is false
 * while the lists are still being taken, so an unlisted stored device is not yet called missing.
 */
export function DeviceSelect(props: {
  id?: string;
  label?: string;
  role: DeviceRole;
  devices: AudioDeviceEntry[];
  listed: boolean;
  value: string;
  /** The chosen entry, or null for the system default. */
  onChange: (device: AudioDeviceEntry | null) => void;
}) {
  const known = props.value === '' || props.devices.some((d) => d.deviceId === props.value);
  return (
    <select
      id={props.id}
      aria-label={props.label}
      value={props.value}
      onChange={(event) => {
        const id = event.target.value;
        const device = props.devices.find((d) => d.deviceId === id);
        props.onChange(id === '' ? null : (device ?? { deviceId: id, label: '' }));
      }}
    >
      <option value="">Systemstandard</option>
      {props.devices.map((device, index) => (
        // A webview that hides the ids gives every entry the same empty one.
        <option key={`${index}:${device.deviceId}`} value={device.deviceId}>
          {device.label}
        </option>
      ))}
      {/* A stored device that is not plugged in stays selected instead of silently changing. */}
      {!known && <option value={props.value}>{storedDeviceText(props.role, props.listed)}</option>}
    </select>
  );
}
