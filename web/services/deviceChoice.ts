/** The stored device choices, and finding the chosen devices again in a fresh list. */
import type { AudioDeviceEntry } from './devices';
import type { ClientSettings } from './settings';

export type DeviceRole = 'microphone' | 'output';

/** What an unnamed device is listed as: the prefix, then its 1-based position in its list. */
export const UNNAMED: Record<DeviceRole, string> = { microphone: 'Mikrofon ', output: 'Ausgang ' };

/** The stored choice for `role`: its id ("" is the system default) and its name. */
export function chosenDevice(settings: ClientSettings, role: DeviceRole) {
  return role === 'microphone'
    ? { id: settings.microphoneId, label: settings.microphoneLabel }
    : { id: settings.outputDeviceId, label: settings.outputDeviceLabel };
}

/** The fields that choose `device` for `role`; null chooses the system default. */
export function devicePatch(
  role: DeviceRole,
  device: AudioDeviceEntry | null,
): Partial<ClientSettings> {
  const id = device?.deviceId ?? '';
  const label = id === '' ? '' : (device?.label ?? '');
  return role === 'microphone'
    ? { microphoneId: id, microphoneLabel: label }
    : { outputDeviceId: id, outputDeviceLabel: label };
}

/** A copy of `settings` with `device` chosen for `role`. */
export function withDevice(
  settings: ClientSettings,
  role: DeviceRole,
  device: AudioDeviceEntry | null,
): ClientSettings {
  return { ...settings, ...devicePatch(role, device) };
}

/**
 * The stored choice brought up to date with a list in which the webview shows ids and names: the
 * chosen device under a new id (found by its name), or its name where another or none is stored.
 * Null when nothing changes, also when the list hides ids or names or the device is not in it.
 */
export function refreshedChoice(
  settings: ClientSettings,
  role: DeviceRole,
  list: readonly AudioDeviceEntry[],
): ClientSettings | null {
  const { id, label } = chosenDevice(settings, role);
  if (id === '' || list.some((d) => d.deviceId === '')) return null;
  const named = list.filter((d, index) => d.label !== `${UNNAMED[role]}${index + 1}`);
  const same = named.find((d) => d.deviceId === id);
  if (same) return same.label === label ? null : withDevice(settings, role, same);
  if (list.some((d) => d.deviceId === id) || label === '') return null;
  const renamed = named.find((d) => d.label === label);
  return renamed ? withDevice(settings, role, renamed) : null;
}

/** Both stored choices brought up to date with fresh lists; null when neither changes. */
export function refreshedChoices(
  settings: ClientSettings,
  lists: { microphones: readonly AudioDeviceEntry[]; outputs: readonly AudioDeviceEntry[] },
): ClientSettings | null {
  const microphone = refreshedChoice(settings, 'microphone', lists.microphones);
  const output = refreshedChoice(microphone ?? settings, 'output', lists.outputs);
  return output ?? microphone;
}
