/** Audio device discovery. */

/** One choice in a device list. */
export interface AudioDeviceEntry {
  deviceId: string;
  label: string;
}

/**
 * Opens and at once closes a microphone stream so that the webview reveals device names. Any
 * failure (refusal, no device, no media devices at all) is ignored.
 */
export async function primeMicrophonePermission(): Promise<void> {
  try {
    const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
    for (const track of stream.getTracks()) track.stop();
  } catch {
    // names stay hidden; the lists still come back with numbered fallbacks
  }
}

/** Audio inputs in the webview's order; an unnamed one is "Mikrofon N" (1-based in this list). */
export function listMicrophones(): Promise<AudioDeviceEntry[]> {
  return listDevices('audioinput', 'Mikrofon ');
}

/** Audio outputs in the webview's order; an unnamed one is "Ausgang N". */
export function listOutputs(): Promise<AudioDeviceEntry[]> {
  return listDevices('audiooutput', 'Ausgang ');
}

async function listDevices(kind: MediaDeviceKind, fallback: string): Promise<AudioDeviceEntry[]> {
  await primeMicrophonePermission();
  return entriesOf(await navigator.mediaDevices.enumerateDevices(), kind, fallback);
}

function entriesOf(
  devices: readonly MediaDeviceInfo[],
  kind: MediaDeviceKind,
  fallback: string,
): AudioDeviceEntry[] {
  return devices
    .filter((device) => device.kind === kind)
    .map((device, index) => ({
      deviceId: device.deviceId,
      label: device.label || `${fallback}${index + 1}`,
    }));
}

export interface AudioDeviceLists {
  microphones: AudioDeviceEntry[];
  outputs: AudioDeviceEntry[];
}

/** Both lists as the webview sees them now, without asking for the microphone first. */
export async function listAudioDevices(): Promise<AudioDeviceLists> {
  const devices = await navigator.mediaDevices.enumerateDevices();
  return {
    microphones: entriesOf(devices, 'audioinput', 'Mikrofon '),
    outputs: entriesOf(devices, 'audiooutput', 'Ausgang '),
  };
}

/** Calls `onChange` whenever a device is plugged in or out; returns the function that stops it. */
export function watchDeviceChanges(onChange: () => void): () => void {
  const media = globalThis.navigator?.mediaDevices;
  if (!media?.addEventListener) return () => undefined;
  media.addEventListener('devicechange', onChange);
  return () => media.removeEventListener('devicechange', onChange);
}

/**
 * Whether the chosen device (an id; "" is the system default) is in a list. "unknown" when the
 * webview hides the ids (no microphone permission yet): nothing can be concluded then.
 */
export function devicePresence(
  chosen: string,
  devices: readonly AudioDeviceEntry[],
): 'default' | 'present' | 'missing' | 'unknown' {
  if (chosen === '') return 'default';
  if (devices.some((d) => d.deviceId === '')) return 'unknown';
  return devices.some((d) => d.deviceId === chosen) ? 'present' : 'missing';
}
