import { engineConstraints, type MicProcessing } from '../services/micProcessing';

export type GetUserMedia = (constraints: MediaStreamConstraints) => Promise<MediaStream>;

/**
 * A second capture of the chosen microphone, only for measuring: the published track is muted
 * while silent, so its own samples cannot tell us when the user starts to speak. Falls back to
 * any microphone when the chosen one cannot be opened.
 */
export async function openMonitorStream(
  getUserMedia: GetUserMedia,
  micDeviceId: string,
  processing: MicProcessing,
): Promise<MediaStream> {
  const audio: MediaTrackConstraints = engineConstraints(processing);
  if (micDeviceId !== '') audio.deviceId = { exact: micDeviceId };
  try {
    return await getUserMedia({ video: false, audio });
  } catch {
    return await getUserMedia({ audio: true, video: false });
  }
}

/** Disconnects audio nodes, ignoring nodes that are already gone. */
export function disconnectQuietly(...nodes: (AudioNode | null | undefined)[]): void {
  for (const node of nodes) {
    try {
      node?.disconnect();
    } catch {
      // already disconnected
    }
  }
}
