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
  const devices = await navigator.mediaDevices.enumerateDevices();
  return devices
    .filter((device) => device.kind === kind)
    .map((device, index) => ({
      deviceId: device.deviceId,
      label: device.label || `${fallback}${index + 1}`,
    }));
}
