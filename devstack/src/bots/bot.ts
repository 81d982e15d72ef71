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

const frameSamples = botSampleRate / 50; // 20 ms frames, as a microphone would send

/** One simulated player in the voice room, playing its clip in a loop until stopped. */
export class Bot {
  private readonly room = new Room();
  private readonly source = new AudioSource(botSampleRate, 1);
  private running = false;
  private onGone: (() => void) | undefined;

  constructor(
    readonly steamId: string,
    private readonly clip: Int16Array,
  ) {}

  /** Joins and publishes; `onGone` runs when the room drops the bot (server restart etc.). */
  async start(url: string, token: string, onGone: () => void): Promise<void> {
    this.onGone = onGone;
    this.room.on(RoomEvent.Disconnected, () => this.gone());
    await this.room.connect(url, token, { autoSubscribe: false, dynacast: false });
    const track = LocalAudioTrack.createAudioTrack('voice', this.source);
    const options = new TrackPublishOptions();
    options.source = TrackSource.SOURCE_MICROPHONE;
    await this.room.localParticipant!.publishTrack(track, options);
    this.running = true;
    void this.play();
  }

  async stop(): Promise<void> {
    this.onGone = undefined;
    this.running = false;
    await this.room.disconnect().catch(() => undefined);
    await this.source.close().catch(() => undefined);
  }

  // captureFrame resolves once the source has room again, which paces the loop in real time.
  private async play(): Promise<void> {
    let at = 0;
    while (this.running) {
      const frame = AudioFrame.create(botSampleRate, 1, frameSamples);
      for (let i = 0; i < frameSamples; i++) {
        frame.data[i] = this.clip[at];
        at = (at + 1) % this.clip.length;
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
    const onGone = this.onGone;
    this.onGone = undefined;
    onGone?.();
  }
}
