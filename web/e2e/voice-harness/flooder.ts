/**
 * A modified client with a valid token that publishes far more than one voice: many microphone
 * tracks, a camera, a screen share and its audio, all of them tones or blank frames made here.
 * It stands for a hostile player; what the listening client receives of it is the test.
 */
import { LocalAudioTrack, LocalVideoTrack, Room, Track } from 'livekit-client';

export interface FloodPlan {
  microphones: number;
  camera: boolean;
  screenShare: boolean;
}

export class Flooder {
  readonly room = new Room();
  private readonly ctx = new AudioContext();
  /** Publications the server accepted, and what it refused, by source. */
  readonly accepted: string[] = [];
  readonly refused: string[] = [];

  async join(url: string, token: string): Promise<void> {
    await this.ctx.resume();
    await this.room.connect(url, token, { autoSubscribe: false });
  }

  async flood(plan: FloodPlan): Promise<void> {
    const attempts: Promise<void>[] = [];
    for (let i = 0; i < plan.microphones; i++) {
      attempts.push(this.publish(this.tone(220 + 40 * i), Track.Source.Microphone));
    }
    if (plan.camera) attempts.push(this.publish(this.canvasTrack(), Track.Source.Camera));
    if (plan.screenShare) {
      attempts.push(this.publish(this.canvasTrack(), Track.Source.ScreenShare));
      attempts.push(this.publish(this.tone(1000), Track.Source.ScreenShareAudio));
    }
    await Promise.all(attempts);
  }

  private async publish(track: MediaStreamTrack, source: Track.Source): Promise<void> {
    const local = track.kind === 'audio' ? new LocalAudioTrack(track) : new LocalVideoTrack(track);
    try {
      await this.room.localParticipant.publishTrack(local, { source, dtx: false, red: false });
      this.accepted.push(source);
    } catch {
      this.refused.push(source);
    }
  }

  private tone(hz: number): MediaStreamTrack {
    const osc = new OscillatorNode(this.ctx, { frequency: hz });
    const gain = new GainNode(this.ctx, { gain: 0.3 });
    const out = this.ctx.createMediaStreamDestination();
    osc.connect(gain).connect(out);
    osc.start();
    return out.stream.getAudioTracks()[0]!;
  }

  private canvasTrack(): MediaStreamTrack {
    const canvas = document.createElement('canvas');
    canvas.width = 320;
    canvas.height = 240;
    const paint = canvas.getContext('2d')!;
    let frame = 0;
    // Changing frames, so the encoder has something to send.
    setInterval(() => {
      paint.fillStyle = `hsl(${(frame += 7) % 360} 80% 50%)`;
      paint.fillRect(0, 0, canvas.width, canvas.height);
    }, 40);
    return canvas.captureStream(25).getVideoTracks()[0]!;
  }
}
