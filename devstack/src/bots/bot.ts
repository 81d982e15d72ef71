import {
  AudioFrame,
  AudioSource,
  ConnectionState,
  LocalAudioTrack,
  Room,
  RoomEvent,
  TrackPublishOptions,
  TrackSource,
} from '@livekit/rtc-node';
import { botSampleRate } from './clip.js';
import { allowSubscribers } from './permissions.js';

// 100 ms frames: the source queues them and sends 20 ms packets in real time all the same, and
// fewer, larger calls into the RTC library leave more of the machine to the listeners.
const frameSamples = botSampleRate / 10;

function publishOptions(): TrackPublishOptions {
  const options = new TrackPublishOptions();
  options.source = TrackSource.SOURCE_MICROPHONE;
  return options;
}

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
  private track: LocalAudioTrack | undefined;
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
    // A connection may also end with no more than the state change.
    this.room.on(RoomEvent.ConnectionStateChanged, (state) => {
      if (state === ConnectionState.CONN_DISCONNECTED && this.running) this.gone();
    });
    this.room.on(RoomEvent.Reconnected, () => void this.afterReconnect());
    try {
      await this.room.connect(url, token, { autoSubscribe: false, dynacast: false });
    } catch (err) {
      failedRooms.push(this.room);
      throw err;
    }
    this.connected = true;
    const participant = this.room.localParticipant!;
    allowSubscribers(participant, this.listeners);
    this.track = LocalAudioTrack.createAudioTrack('voice', this.source);
    await participant.publishTrack(this.track, publishOptions());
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

  /**
   * After the library rebuilt the connection by itself, the server may hold a new participant:
   * it gets the same listeners, and the track again if the library did not republish it. (What
   * still goes wrong here, the supervisor finds by asking the server.)
   */
  private async afterReconnect(): Promise<void> {
    const participant = this.room.localParticipant;
    if (!this.running || !participant || !this.track) return;
    try {
      allowSubscribers(participant, this.listeners);
      if (participant.trackPublications.size === 0)
        await participant.publishTrack(this.track, publishOptions());
    } catch (err) {
      console.warn(`${participant.identity}: after a reconnect: ${(err as Error).message}`);
    }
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
