import type { AudioDeviceEntry } from '../../services/devices';

/** A device drop-down: "Systemstandard" (the empty id), then the listed devices. */
export function DeviceSelect(props: {
  id?: string;
  label?: string;
  devices: AudioDeviceEntry[];
  value: string;
  onChange: (deviceId: string) => void;
}) {
  const known = props.value === '' || props.devices.some((d) => d.deviceId === props.value);
  return (
    <select
      id={props.id}
      aria-label={props.label}
      value={props.value}
      onChange={(event) => props.onChange(event.target.value)}
    >
      <option value="">Systemstandard</option>
      {props.devices.map((device) => (
        <option key={device.deviceId} value={device.deviceId}>
          {device.label}
        </option>
      ))}
      {/* A stored device that is not plugged in stays selected instead of silently changing. */}
      {!known && <option value={props.value}>{props.value}</option>}
    </select>
  );
}
