import {
  AudioStream,
  Room,
  RoomEvent,
  TrackKind,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
} from '@livekit/rtc-node';
import { roomAdmin } from './roomAdmin.js';

export interface Heard {
  /** Name the bot joined with. */
  name: string;
  /** Loudest 100 ms window, RMS as a fraction of full scale. */
  peakRms: number;
  /** Frequency estimated from zero crossings over the loudest second. */
  dominantHz: number;
}

export function waitFor<T>(
  what: string,
  check: () => T | undefined,
  room: Room,
  ms = 15_000,
): Promise<T> {
  return new Promise((resolve, reject) => {
    const events = [
      RoomEvent.ParticipantConnected,
      RoomEvent.TrackPublished,
      RoomEvent.TrackSubscribed,
      RoomEvent.TrackUnsubscribed,
    ];
    const attempt = () => {
      const value = check();
      if (value === undefined) return;
      cleanup();
      resolve(value);
    };
    const timer = setTimeout(() => {
      cleanup();
      reject(new Error(`timed out waiting for ${what}`));
    }, ms);
    const cleanup = () => {
      clearTimeout(timer);
      for (const e of events) room.off(e, attempt);
    };
    for (const e of events) room.on(e, attempt);
    attempt();
  });
}

function analyse(samples: Int16Array, rate: number): { peakRms: number; dominantHz: number } {
  const win = rate / 10;
  let peakRms = 0;
  for (let start = 0; start + win <= samples.length; start += win) {
    let sum = 0;
    for (let i = start; i < start + win; i++) sum += (samples[i] / 32768) ** 2;
    peakRms = Math.max(peakRms, Math.sqrt(sum / win));
  }
  let crossings = 0;
  for (let i = 1; i < samples.length; i++) {
    if (samples[i - 1] < 0 !== samples[i] < 0) crossings++;
  }
  return { peakRms, dominantHz: crossings / 2 / (samples.length / rate) };
}

/** Waits until an identity has left the room, as the server sees it. */
export async function leavesRoom(url: string, room: string, identity: string): Promise<void> {
  const rooms = roomAdmin(url);
  for (const until = Date.now() + joinMs; Date.now() < until;) {
    if (!(await rooms.listParticipants(room)).some((p) => p.identity === identity)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${identity} is still in the room`);
}

/** Joins the room as an ordinary participant that subscribes by hand, as the client does. */
export async function joinAsListener(url: string, token: string): Promise<Room> {
  const room = new Room();
  await room.connect(url, token, { autoSubscribe: false, dynacast: false });
  return room;
}

// A bot just added joins within seconds, or within a minute on a busy machine.
const joinMs = 60_000;

/** Waits for one identity and its audio publication. */
export async function audioOf(
  room: Room,
  identity: string,
): Promise<{ participant: RemoteParticipant; publication: RemoteTrackPublication }> {
  const participant = await waitFor<RemoteParticipant>(
    `participant ${identity}`,
    () => room.remoteParticipants.get(identity),
    room,
    joinMs,
  );
  const publication = await waitFor<RemoteTrackPublication>(
    `audio publication of ${identity}`,
    () => [...participant.trackPublications.values()].find((p) => p.kind === TrackKind.KIND_AUDIO),
    room,
    joinMs,
  );
  return { participant, publication };
}

/** Waits until a publication asked for delivers its track. */
export function trackOf(
  room: Room,
  publication: RemoteTrackPublication,
  ms = 15_000,
): Promise<RemoteTrack> {
  return waitFor<RemoteTrack>(
    `subscription to ${publication.sid}`,
    () => publication.track,
    room,
    ms,
  );
}

const audible = 1000; // about -30 dBFS: well above the decoder's comfort noise

/**
 * Records `seconds` of a remote audio track at 48 kHz mono and measures it. Recording starts
 * half a second after the first audible frame (a bot starts talking only once someone may hear
 * it), or after 15 s of silence at the latest.
 */
export async function record(
  track: RemoteTrack,
  seconds: number,
): Promise<{ peakRms: number; dominantHz: number }> {
  const rate = 48_000;
  const wanted = seconds * rate;
  const samples = new Int16Array(wanted);
  let have = 0;
  let silent = 0;
  const stream = new AudioStream(track, rate, 1);
  let onset = -1;
  for await (const frame of stream) {
    const loud = frame.data.some((v) => Math.abs(v) > audible);
    if (onset < 0 && (loud || silent >= 15 * rate)) onset = 0;
    if (onset < 0) {
      silent += frame.data.length;
      continue;
    }
    // The first half second after the start is left out: the decoder is still settling.
    if (onset < rate / 2) {
      onset += frame.data.length;
      continue;
    }
    const take = Math.min(frame.data.length, wanted - have);
    samples.set(frame.data.subarray(0, take), have);
    have += take;
    if (have >= wanted) break;
  }
  return analyse(samples.subarray(0, have), rate);
}

export interface FrameCount {
  /** Frames delivered so far, and how many of them were audible. */
  readonly frames: number;
  readonly audible: number;
  stop(): void;
}

/** Counts the frames a remote audio track delivers from now on, until `stop`. */
export function countFrames(track: RemoteTrack): FrameCount {
  const reader = new AudioStream(track, 48_000, 1).getReader();
  const count = {
    frames: 0,
    audible: 0,
    stop: () => void reader.cancel().catch(() => undefined),
  };
  void (async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      count.frames++;
      if (value.data.some((v) => Math.abs(v) > audible)) count.audible++;
    }
  })().catch(() => undefined);
  return count;
}

/**
 * Joins the room, subscribes to one identity's audio and records `seconds` of it. The listener
 * must be within the bot's hearing range in the world, or the server refuses the subscription.
 */
export async function listenTo(
  url: string,
  token: string,
  identity: string,
  seconds: number,
): Promise<Heard> {
  const room = await joinAsListener(url, token);
  try {
    const { participant, publication } = await audioOf(room, identity);
    publication.setSubscribed(true);
    const track = await trackOf(room, publication);
    return { name: participant.name ?? '', ...(await record(track, seconds)) };
  } finally {
    await room.disconnect();
  }
}
