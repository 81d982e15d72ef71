// One process of the capacity measurement's crowd (capacity.ts): joins its share of members two
// at a time, each publishing a microphone track (a steady tone for talkers, nothing at all for
// the silent) and subscribing only to the talkers within hearing range, as the client does.
// Reports how many joined and how many voices it receives.
import {
  AudioFrame,
  AudioSource,
  LocalAudioTrack,
  Room,
  RoomEvent,
  TrackPublishOptions,
  TrackSource,
  type RemoteParticipant,
  type RemoteTrackPublication,
} from '@livekit/rtc-node';
import { botSampleRate } from '../bots/clip.js';

export interface WorkerMember {
  identity: string;
  token: string;
  talking: boolean;
  hears: string[];
}
export type ToCapacityWorker = { url: string; members: WorkerMember[] };
export type FromCapacityWorker = { joined: number; failed: number; receiving: number };

const frameSamples = botSampleRate / 10;
const rooms: Room[] = [];
let joined = 0;
let failed = 0;
let receiving = 0;
let running = true;

function report(): void {
  if (process.connected) process.send?.({ joined, failed, receiving } satisfies FromCapacityWorker);
}

async function talk(source: AudioSource): Promise<void> {
  let phase = 0;
  while (running) {
    const frame = AudioFrame.create(botSampleRate, 1, frameSamples);
    for (let i = 0; i < frameSamples; i++) {
      frame.data[i] = Math.round(6000 * Math.sin(phase));
      phase += (2 * Math.PI * 330) / botSampleRate;
    }
    await source.captureFrame(frame).catch(() => (running = false));
  }
}

async function join(url: string, member: WorkerMember): Promise<void> {
  const room = new Room();
  rooms.push(room);
  const hears = new Set(member.hears);
  const want = (publication: RemoteTrackPublication, participant: RemoteParticipant) => {
    if (hears.has(participant.identity)) publication.setSubscribed(true);
  };
  room.on(RoomEvent.TrackPublished, want);
  room.on(RoomEvent.TrackSubscribed, () => {
    receiving += 1;
    report();
  });
  await room.connect(url, member.token, { autoSubscribe: false, dynacast: false });
  for (const participant of room.remoteParticipants.values()) {
    for (const publication of participant.trackPublications.values())
      want(publication, participant);
  }
  // A silent member's source has no queue: it publishes its track and sends nothing.
  const source = new AudioSource(botSampleRate, 1, member.talking ? 1000 : 0);
  const options = new TrackPublishOptions();
  options.source = TrackSource.SOURCE_MICROPHONE;
  await room.localParticipant!.publishTrack(
    LocalAudioTrack.createAudioTrack('voice', source),
    options,
  );
  if (member.talking) void talk(source);
}

process.on('message', (message: ToCapacityWorker) => {
  void (async () => {
    const queue = [...message.members];
    const next = async (): Promise<void> => {
      const member = queue.shift();
      if (!member) return;
      try {
        await join(message.url, member);
        joined += 1;
      } catch {
        failed += 1;
      }
      report();
      await next();
    };
    await Promise.all([next(), next()]);
  })();
});
process.on('disconnect', () => {
  running = false;
  void Promise.all(rooms.map((room) => room.disconnect().catch(() => undefined))).then(() =>
    process.exit(0),
  );
});
