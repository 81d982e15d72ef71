import type { Room } from 'livekit-client';
import type { MediaSample } from './mediaLiveness';
import type { RemoteVoice } from './remoteVoice';

/** The part of the SDK's peer connections the media watch reads and restarts. */
interface Transport {
  getStats(): Promise<RTCStatsReport>;
  getICEConnectionState(): RTCIceConnectionState;
}
interface Transports {
  publisher: Transport;
  subscriber?: Transport;
  triggerIceRestart(): Promise<void>;
}

/**
 * The room's peer connections. The SDK does not offer them as API, so every use here is guarded:
 * without them the watch simply sees nothing and stays out of the way.
 */
function transportsOf(room: Room): Transports | null {
  const engine = room.engine as unknown as { pcManager?: Transports } | undefined;
  return engine?.pcManager ?? null;
}

/** One reading of the media connection, or null while there is no peer connection. */
export async function readMediaSample(
  room: Room,
  voices: Iterable<RemoteVoice>,
  at: number,
): Promise<MediaSample | null> {
  const transports = transportsOf(room);
  if (!transports) return null;
  const list = [transports.publisher, transports.subscriber].filter((t) => t !== undefined);
  const reports = await Promise.all(list.map((t) => t.getStats()));
  let bytesReceived = 0;
  const packetsByTrack = new Map<string, number>();
  for (const report of reports) {
    report.forEach((stat: { type: string } & Record<string, unknown>) => {
      if (stat.type === 'transport') bytesReceived += Number(stat.bytesReceived ?? 0);
      if (stat.type === 'inbound-rtp' && stat.kind === 'audio') {
        packetsByTrack.set(String(stat.trackIdentifier), Number(stat.packetsReceived ?? 0));
      }
    });
  }
  const sample: MediaSample = {
    at,
    bytesReceived,
    iceStates: list.map((t) => t.getICEConnectionState()),
    voices: [...voices].map((voice) => ({
      id: voice.identity,
      packets: packetsByTrack.get(voice.track.mediaStreamTrack.id) ?? 0,
      speaking: room.remoteParticipants.get(voice.identity)?.isSpeaking ?? false,
    })),
  };
  return sample;
}

/** Asks the voice server for fresh ICE on the existing connection. */
export async function restartIce(room: Room): Promise<void> {
  await transportsOf(room)?.triggerIceRestart();
}
