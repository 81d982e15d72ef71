import {
  AudioFrame,
  AudioSource,
  LocalAudioTrack,
  Room,
  RoomEvent,
  TrackPublishOptions,
  TrackSource,
} from '@livekit/rtc-node';
import { botSampleRate } from './clip.js';
import { allowSubscribers } from './permissions.js';

const frameSamples = botSampleRate / 50; // 20 ms frames, as a microphone would send

/**
 * Rooms whose join failed. When a connection breaks down while it is being set up, the native
 * layer has already let go of the room's handle, but the JS room object still owns it; once that
 * object is garbage-collected, its finaliser drops the handle a second time and the native layer
 * aborts the whole process ("trying to drop an invalid handle"). Keeping those few objects
 * reachable costs little and leaves the finaliser nothing to do.
 */
const failedRooms: Room[] = [];

/**
 * One visit of a simulated player to the voice room: joins, publishes its clip in a loop, and
 * leaves. A visit is never reused; a bot that drops or fails to join gets a fresh one.
 */
export class BotVisit {
  private readonly room = new Room();
  private readonly source: AudioSource;
  private playing: Promise<void> | undefined;
  private running = false;
  private connected = false;
  private listeners: readonly string[] = [];
  private onGone: (() => void) | undefined;

  /** Without a clip the bot publishes its track but never sends a sound, like a closed microphone. */
  constructor(private readonly clip: Int16Array | undefined) {
    // A source with a queue fills every 10 ms it is not fed with silence, on a thread of its own,
    // and that silence is encoded and sent like speech: for a crowd of silent bots, most of the
    // machine. A silent bot's source has no queue, so it sends nothing at all.
    this.source = new AudioSource(botSampleRate, 1, clip ? 1000 : 0);
  }

  /**
   * Joins and publishes. Only `listeners` may subscribe, from the very first moment the track
   * exists. `onGone` runs when the room drops the bot by itself (server restart etc.).
   */
  async start(url: string, token: string, listeners: readonly string[], onGone: () => void) {
    this.listeners = listeners;
    this.room.on(RoomEvent.Disconnected, () => this.gone());
    try {
      await this.room.connect(url, token, { autoSubscribe: false, dynacast: false });
    } catch (err) {
      failedRooms.push(this.room);
      throw err;
    }
    this.connected = true;
    const participant = this.room.localParticipant!;
    allowSubscribers(participant, this.listeners);
    const track = LocalAudioTrack.createAudioTrack('voice', this.source);
    const options = new TrackPublishOptions();
    options.source = TrackSource.SOURCE_MICROPHONE;
    await participant.publishTrack(track, options);
    this.running = true;
    if (this.clip) this.playing = this.play(this.clip);
    this.onGone = onGone;
  }

  /** Who may subscribe from now on; the server is told only while connected. */
  allow(listeners: readonly string[]): void {
    this.listeners = listeners;
    const participant = this.room.localParticipant;
    if (this.connected && participant) allowSubscribers(participant, listeners);
  }

  /** Leaves: the sound loop ends before the room and the source are let go. */
  async stop(): Promise<void> {
    this.onGone = undefined;
    this.running = false;
    await this.playing;
    this.connected = false;
    await this.room.disconnect().catch(() => undefined);
    await this.source.close().catch(() => undefined);
  }

  // captureFrame resolves once the source has room again, which paces the loop in real time.
  private async play(clip: Int16Array): Promise<void> {
    let at = 0;
    while (this.running) {
      const frame = AudioFrame.create(botSampleRate, 1, frameSamples);
      for (let i = 0; i < frameSamples; i++) {
        frame.data[i] = clip[at];
        at = (at + 1) % clip.length;
      }
      try {
        await this.source.captureFrame(frame);
      } catch {
        break;
      }
    }
  }

  private gone(): void {
    this.running = false;
    this.connected = false;
    const onGone = this.onGone;
    this.onGone = undefined;
    onGone?.();
  }
}
