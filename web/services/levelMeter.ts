import { LEVEL_NO_INPUT, LEVEL_PROCESSOR, levelPostFrames } from './levelWindow';
import levelWorkletUrl from './levelWorkletUrl';
import { workletModule } from './workletModule';

/** Makes the node that runs the level processor; unit tests hand in a fake with a fake port. */
export type CreateLevelNode = (
  ctx: BaseAudioContext,
  framesPerPost: number,
) => Promise<AudioWorkletNode>;

/** What a running meter reports. `at` is the reading's time on the audio clock, in ms. */
export interface LevelListener {
  sample(level: number, at: number): void;
  /** A message came but carried no level: nothing reaches the processor. */
  noInput?(): void;
  /** The microphone track ended or the audio context stopped running: no more readings. */
  lost?(): void;
}

/** Loads the worklet module once per context. */
const loadModule = workletModule(levelWorkletUrl);

/** The browser's level node: one input, no output (pulled by the engine, never heard). */
export const createLevelNode: CreateLevelNode = async (ctx, framesPerPost) => {
  await loadModule(ctx);
  return new AudioWorkletNode(ctx, LEVEL_PROCESSOR, {
    numberOfInputs: 1,
    numberOfOutputs: 0,
    processorOptions: { framesPerPost },
  });
};

/**
 * The microphone level of one stream, measured on the audio thread and delivered as messages:
 * at least 40 readings a second whether the page is visible or not. Reading times come from the
 * count of audio frames, starting at `startMs`, so they follow the audio clock.
 */
export class LevelMeter {
  private readonly msPerPost: number;
  private count = 0;
  private stopped = false;
  /** Once the microphone track has ended, the source only gives silence: no reading counts. */
  private ended = false;
  private readonly tracks: MediaStreamTrack[];

  private constructor(
    private readonly ctx: BaseAudioContext,
    private readonly source: AudioNode,
    private readonly filter: AudioNode | null,
    private readonly node: AudioWorkletNode,
    stream: MediaStream,
    framesPerPost: number,
    private readonly startMs: number,
    private readonly listener: LevelListener,
  ) {
    this.msPerPost = (framesPerPost * 1000) / ctx.sampleRate;
    this.tracks = stream.getAudioTracks?.() ?? [];
    for (const track of this.tracks) track.addEventListener?.('ended', this.onEnded);
    ctx.addEventListener?.('statechange', this.onState);
    node.port.onmessage = this.onMessage;
  }

  /**
   * `filter`, when given, sits between the microphone and the measurement (the noise suppressor):
   * the level is then that of what the filter lets through. The caller keeps owning it.
   */
  static async start(
    ctx: AudioContext,
    stream: MediaStream,
    createNode: CreateLevelNode,
    listener: LevelListener,
    startMs: number,
    filter: AudioNode | null = null,
  ): Promise<LevelMeter> {
    const framesPerPost = levelPostFrames(ctx.sampleRate);
    const node = await createNode(ctx, framesPerPost);
    const source = ctx.createMediaStreamSource(stream);
    if (filter) source.connect(filter).connect(node);
    else source.connect(node);
    return new LevelMeter(ctx, source, filter, node, stream, framesPerPost, startMs, listener);
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.node.port.onmessage = null;
    for (const track of this.tracks) track.removeEventListener?.('ended', this.onEnded);
    this.ctx.removeEventListener?.('statechange', this.onState);
    this.node.port.postMessage('stop');
    this.node.port.close();
    for (const node of [this.source, this.filter, this.node]) {
      try {
        node?.disconnect();
      } catch {
        // already disconnected
      }
    }
  }

  private readonly onMessage = (event: MessageEvent): void => {
    this.count++;
    const level = event.data as number;
    if (level === LEVEL_NO_INPUT || this.ended) this.listener.noInput?.();
    else this.listener.sample(level, this.startMs + this.count * this.msPerPost);
  };

  private readonly onEnded = (): void => {
    this.ended = true;
    if (!this.stopped) this.listener.lost?.();
  };

  private readonly onState = (): void => {
    if (!this.stopped && this.ctx.state !== 'running') this.listener.lost?.();
  };
}
