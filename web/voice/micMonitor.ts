import { LevelMeter, type LevelListener } from '../services/levelMeter';
import type { SuppressorNode } from '../services/suppressor';
import type { VoiceSessionDeps } from './sessionDeps';

/**
 * Level metering of the microphone: a clone of the published track's capture (the published track
 * is muted while the gate is closed, the clone is not), measured on the audio thread, through the
 * same noise suppression as the published track, so that keyboard and fan noise removed there do
 * not open the microphone either. The clone measures exactly what the published track captures
 * (same device, same engine processing) without asking for the device again. Its readings drive
 * voice activation and the level shown on screen. RNNoise runs here only while voice activation
 * decides by the level: with push-to-talk the level is only shown, and the filter would cost the
 * game a share of a core all session.
 */
export class MicMonitor {
  private meter: LevelMeter | null = null;
  private stream: MediaStream | null = null;
  private suppressor: SuppressorNode | null = null;

  constructor(private readonly deps: VoiceSessionDeps) {}

  /**
   * Measures `captured`, the microphone as captured for the published track. Never rejects:
   * without a monitor no level comes, and voice activation stays closed.
   */
  async start(
    ctx: AudioContext | null,
    captured: MediaStreamTrack | null,
    suppress: boolean,
    listener: LevelListener,
  ): Promise<void> {
    this.stop();
    if (!ctx || !captured) return;
    try {
      await ctx.resume();
      const stream = this.deps.monitorStream(captured);
      this.stream = stream;
      const suppressor = suppress ? await this.trySuppressor(ctx) : null;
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
