import type { AudioProcessorOptions, LocalAudioTrack, Track, TrackProcessor } from 'livekit-client';
import type { CreateSuppressor, SuppressorNode } from '../services/suppressor';
import { disconnectQuietly } from './audioNodes';

interface Chain {
  source: MediaStreamAudioSourceNode;
  suppressor: SuppressorNode;
  sink: MediaStreamAudioDestinationNode;
}

/**
 * How long the suppressor keeps its input after the gate closes: long enough for its 10 ms frames
 * to flush the last speech with silence, so nothing of it is left to come out when the gate opens.
 */
export const IDLE_AFTER_MS = 100;

/**
 * The published microphone through RNNoise: the SDK hands in the captured track (also after a
 * restart with new constraints) and sends `processedTrack` instead. It runs in the client's one
 * audio context, whichever context the SDK offers. Muting disables the captured track, so the
 * processed one carries silence then as well.
 *
 * While the gate is closed (most of a session) the suppressor is cut off from the microphone: with
 * no input it skips its frames instead of filtering the closed track's zeros.
 */
export class SuppressionProcessor implements TrackProcessor<
  Track.Kind.Audio,
  AudioProcessorOptions
> {
  readonly name = 'rnnoise';
  processedTrack?: MediaStreamTrack;
  /** The microphone as captured, before suppression (the SDK hands in a new one on restarts). */
  input: MediaStreamTrack | null = null;
  private chain: Chain | null = null;
  private idle = true;
  private idleTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly ctx: AudioContext,
    private readonly createSuppressor: CreateSuppressor,
  ) {}

  async init(options: { track: MediaStreamTrack }): Promise<void> {
    this.release();
    this.input = options.track;
    const suppressor = await this.createSuppressor(this.ctx);
    const source = this.ctx.createMediaStreamSource(new MediaStream([options.track]));
    const sink = this.ctx.createMediaStreamDestination();
    suppressor.node.connect(sink);
    if (!this.idle) source.connect(suppressor.node);
    this.chain = { source, suppressor, sink };
    this.processedTrack = sink.stream.getAudioTracks()[0];
  }

  /**
   * Closed gate: the input is let go shortly (see `IDLE_AFTER_MS`); open gate: reconnected at once,
   * before the track is unmuted, so no first syllable misses the filter.
   */
  setIdle(idle: boolean): void {
    clearTimeout(this.idleTimer);
    this.idleTimer = undefined;
    if (idle === this.idle) return;
    if (!idle) {
      this.idle = false;
      this.chain?.source.connect(this.chain.suppressor.node);
      return;
    }
    this.idleTimer = setTimeout(() => {
      this.idleTimer = undefined;
      this.idle = true;
      const chain = this.chain;
      if (chain) disconnectQuietly(chain.source);
    }, IDLE_AFTER_MS);
  }

  restart(options: { track: MediaStreamTrack }): Promise<void> {
    return this.init(options);
  }

  destroy(): Promise<void> {
    this.release();
    return Promise.resolve();
  }

  private release(): void {
    if (this.idleTimer !== undefined) this.idle = true;
    clearTimeout(this.idleTimer);
    this.idleTimer = undefined;
    const chain = this.chain;
    this.chain = null;
    if (!chain) return;
    disconnectQuietly(chain.source, chain.suppressor.node, chain.sink);
    chain.suppressor.destroy();
  }
}

/**
 * RNNoise on the published `track`, idle or not as the gate is; null when it could not start (it
 * failed to load): the call then goes on unfiltered.
 */
export async function suppressTrack(
  track: LocalAudioTrack,
  ctx: AudioContext,
  createSuppressor: CreateSuppressor,
  idle: boolean,
): Promise<SuppressionProcessor | null> {
  const suppression = new SuppressionProcessor(ctx, createSuppressor);
  suppression.setIdle(idle);
  try {
    track.setAudioContext(ctx);
    await track.setProcessor(suppression);
    return suppression;
  } catch (err) {
    console.warn('Noise suppression could not start:', err);
    return null;
  }
}
