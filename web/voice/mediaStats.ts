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

type Stat = { type: string } & Record<string, unknown>;

/**
 * Packets received per remote audio track, by the track's id. Newer engines name the track on the
 * inbound stream itself (`trackIdentifier`); Chromium 102 (Qt WebEngine 6.4) only points to a
 * separate "track" entry (`trackId`) that carries it.
 */
export function audioPacketsByTrack(report: RTCStatsReport): Map<string, number> {
  const packets = new Map<string, number>();
  report.forEach((stat: Stat) => {
    if (stat.type !== 'inbound-rtp' || stat.kind !== 'audio') return;
    const track = report.get(String(stat.trackId)) as Stat | undefined;
    const id = stat.trackIdentifier ?? track?.trackIdentifier;
    if (id !== undefined) packets.set(String(id), Number(stat.packetsReceived ?? 0));
  });
  return packets;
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
    report.forEach((stat: Stat) => {
      if (stat.type === 'transport') bytesReceived += Number(stat.bytesReceived ?? 0);
    });
    for (const [id, packets] of audioPacketsByTrack(report)) packetsByTrack.set(id, packets);
  }
  const sample: MediaSample = {
    at,
    bytesReceived,
    iceStates: list.map((t) => t.getICEConnectionState()),
    // A voice whose packets the engine does not report is judged by bytes alone.
    voices: [...voices].flatMap((voice) => {
      const packets = packetsByTrack.get(voice.track.mediaStreamTrack.id);
      if (packets === undefined) return [];
      const speaking = room.remoteParticipants.get(voice.identity)?.isSpeaking ?? false;
      return [{ id: voice.identity, packets, speaking }];
    }),
  };
  return sample;
}

/** Asks the voice server for fresh ICE on the existing connection. */
export async function restartIce(room: Room): Promise<void> {
  await transportsOf(room)?.triggerIceRestart();
}
