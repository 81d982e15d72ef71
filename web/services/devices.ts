/** Audio device discovery. */
import { UNNAMED } from './deviceChoice';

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
  stopStream(await openMicrophone());
}

/** A microphone stream with default constraints, or null when refused or impossible. */
async function openMicrophone(): Promise<MediaStream | null> {
  try {
    return await navigator.mediaDevices.getUserMedia({ audio: true });
  } catch {
    // names stay hidden; the lists still come back with numbered fallbacks
    return null;
  }
}

function stopStream(stream: MediaStream | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
}

/** Audio inputs in the webview's order; an unnamed one is "Mikrofon N" (1-based in this list). */
export function listMicrophones(): Promise<AudioDeviceEntry[]> {
  return listDevices('audioinput', UNNAMED.microphone);
}

/** Audio outputs in the webview's order; an unnamed one is "Ausgang N". */
export function listOutputs(): Promise<AudioDeviceEntry[]> {
  return listDevices('audiooutput', UNNAMED.output);
}

/**
 * Enumerates while the priming stream is still open: some webviews (the desktop host's among
 * them) reveal ids and names only during a running capture, not after it has been closed.
 */
async function listDevices(kind: MediaDeviceKind, fallback: string): Promise<AudioDeviceEntry[]> {
  const stream = await openMicrophone();
  try {
    return entriesOf(await navigator.mediaDevices.enumerateDevices(), kind, fallback);
  } finally {
    stopStream(stream);
  }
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
    microphones: entriesOf(devices, 'audioinput', UNNAMED.microphone),
    outputs: entriesOf(devices, 'audiooutput', UNNAMED.output),
  };
}

const grantWatchers = new Set<() => void>();

/**
 * Tells whoever lists devices that a capture of the microphone has just started: the webview now
 * reveals device ids and names, so a list taken before may be worth taking again.
 */
export function noteMicrophoneGranted(): void {
  for (const watcher of [...grantWatchers]) watcher();
}

/** Calls `onGrant` on every `noteMicrophoneGranted`; returns the function that stops it. */
export function watchMicrophoneGrant(onGrant: () => void): () => void {
  grantWatchers.add(onGrant);
  return () => grantWatchers.delete(onGrant);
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
