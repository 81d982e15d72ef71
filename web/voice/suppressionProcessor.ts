import type { AudioProcessorOptions, Track, TrackProcessor } from 'livekit-client';
import type { CreateSuppressor, SuppressorNode } from '../services/suppressor';
import { disconnectQuietly } from './vadMonitor';

interface Chain {
  source: MediaStreamAudioSourceNode;
  suppressor: SuppressorNode;
  sink: MediaStreamAudioDestinationNode;
}

/**
 * The published microphone through RNNoise: the SDK hands in the captured track (also after a
 * restart with new constraints) and sends `processedTrack` instead. It runs in the client's one
 * audio context, whichever context the SDK offers. Muting disables the captured track, so the
 * processed one carries silence then as well.
 */
export class SuppressionProcessor implements TrackProcessor<
  Track.Kind.Audio,
  AudioProcessorOptions
> {
  readonly name = 'rnnoise';
  processedTrack?: MediaStreamTrack;
  private chain: Chain | null = null;

  constructor(
    private readonly ctx: AudioContext,
    private readonly createSuppressor: CreateSuppressor,
  ) {}

  async init(options: { track: MediaStreamTrack }): Promise<void> {
    this.release();
    const suppressor = await this.createSuppressor(this.ctx);
    const source = this.ctx.createMediaStreamSource(new MediaStream([options.track]));
    const sink = this.ctx.createMediaStreamDestination();
    source.connect(suppressor.node).connect(sink);
    this.chain = { source, suppressor, sink };
    this.processedTrack = sink.stream.getAudioTracks()[0];
  }

  restart(options: { track: MediaStreamTrack }): Promise<void> {
    return this.init(options);
  }

  destroy(): Promise<void> {
    this.release();
    return Promise.resolve();
  }

  private release(): void {
    const chain = this.chain;
    this.chain = null;
    if (!chain) return;
    disconnectQuietly(chain.source, chain.suppressor.node, chain.sink);
    chain.suppressor.destroy();
  }
}
