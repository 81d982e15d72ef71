import { LevelMeter, type LevelListener } from '../services/levelMeter';
import type { MicProcessing } from '../services/micProcessing';
import type { SuppressorNode } from '../services/suppressor';
import type { VoiceSessionDeps } from './sessionDeps';
import { openMonitorStream } from './vadMonitor';

/**
 * Level metering of the microphone: a second capture of the chosen device, measured on the audio
 * thread, through the same noise suppression as the published track, so that keyboard and fan
 * noise removed there do not open the microphone either. Its readings drive voice activation and
 * the level shown on screen.
 */
export class MicMonitor {
  private meter: LevelMeter | null = null;
  private stream: MediaStream | null = null;
  private suppressor: SuppressorNode | null = null;

  constructor(private readonly deps: VoiceSessionDeps) {}

  /** Never rejects: without a monitor no level comes, and voice activation stays closed. */
  async start(
    ctx: AudioContext | null,
    micDeviceId: string,
    processing: MicProcessing,
    listener: LevelListener,
  ): Promise<void> {
    this.stop();
    if (!ctx) return;
    try {
      await ctx.resume();
      const stream = await openMonitorStream(this.deps.getUserMedia, micDeviceId, processing);
      this.stream = stream;
      const suppressor = processing.noiseSuppression ? await this.trySuppressor(ctx) : null;
      if (this.stream !== stream) return suppressor?.destroy();
      this.suppressor = suppressor;
      const start = this.deps.now();
      const { createLevelNode } = this.deps;
      const filter = suppressor?.node ?? null;
      const meter = await LevelMeter.start(ctx, stream, createLevelNode, listener, start, filter);
      // A newer start or a stop may have run while the meter was starting.
      if (this.stream !== stream) meter.stop();
      else this.meter = meter;
    } catch (err) {
      console.warn('VAD monitor setup failed:', err);
    }
  }

  /**
   * The suppressor, or none when it cannot be made here (its WebAssembly or worklet would not
   * load): voice activation then measures the plain microphone rather than never opening.
   */
  private async trySuppressor(ctx: AudioContext): Promise<SuppressorNode | null> {
    try {
      return await this.deps.createSuppressor(ctx);
    } catch (err) {
      console.warn('noise suppressor unavailable, measuring the plain microphone:', err);
      return null;
    }
  }

  stop(): void {
    this.meter?.stop();
    this.meter = null;
    this.suppressor?.destroy();
    this.suppressor = null;
    if (this.stream) {
      for (const track of this.stream.getTracks()) track.stop();
      this.stream = null;
    }
  }
}
