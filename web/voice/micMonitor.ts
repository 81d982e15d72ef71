import { LevelMeter, type LevelListener } from '../services/levelMeter';
import type { VoiceSessionDeps } from './sessionDeps';
import { openMonitorStream } from './vadMonitor';

/**
 * Level metering of the microphone: a second capture of the chosen device, measured on the audio
 * thread. Its readings drive voice activation and the level shown on screen.
 */
export class MicMonitor {
  private meter: LevelMeter | null = null;
  private stream: MediaStream | null = null;

  constructor(private readonly deps: VoiceSessionDeps) {}

  /** Never rejects: without a monitor no level comes, and voice activation stays closed. */
  async start(
    ctx: AudioContext | null,
    micDeviceId: string,
    listener: LevelListener,
  ): Promise<void> {
    this.stop();
    if (!ctx) return;
    try {
      await ctx.resume();
      const stream = await openMonitorStream(this.deps.getUserMedia, micDeviceId);
      this.stream = stream;
      const start = this.deps.now();
      const meter = await LevelMeter.start(ctx, stream, this.deps.createLevelNode, listener, start);
      // A newer start or a stop may have run while the meter was starting.
      if (this.stream !== stream) meter.stop();
      else this.meter = meter;
    } catch (err) {
      console.warn('VAD monitor setup failed:', err);
    }
  }

  stop(): void {
    this.meter?.stop();
    this.meter = null;
    if (this.stream) {
      for (const track of this.stream.getTracks()) track.stop();
      this.stream = null;
    }
  }
}
