import { MASTER_VOLUME_MAX } from '../services/settings';
import { OutputSink } from './outputSink';
import { DEFAULT_MASTER_VOLUME, clamp, trimmedId } from './roomOptions';
import type { VoiceSessionDeps } from './sessionDeps';
import { disconnectQuietly } from './audioNodes';
import type { MasterLimiter } from './masterLimiter';
import { VoiceMeter, type MeterListener } from './voiceMeter';

/**
 * The audio graph of one connection: its AudioContext, the master gain every remote voice ends
 * in, the limiter behind it that bounds what reaches the ears, where that is heard (the output
 * device), and the meter that tells who of the received voices talks.
 */
export class AudioGraph {
  private context: AudioContext | null = null;
  private masterNode: GainNode | null = null;
  private limiter: MasterLimiter | null = null;
  private sink: OutputSink | null = null;
  private voiceMeter: VoiceMeter | null = null;
  private volume = DEFAULT_MASTER_VOLUME;
  private outputId = '';
  /** What needs the audio thread: the microphone side (its meter, the open gate), received voices. */
  private readonly needs = { talk: true, voices: false };
  private resting = false;

  constructor(
    private readonly deps: VoiceSessionDeps,
    private readonly meterListener: MeterListener,
  ) {}

  get ctx(): AudioContext | null {
    return this.context;
  }
  get master(): GainNode | null {
    return this.masterNode;
  }
  get output(): OutputSink | null {
    return this.sink;
  }
  get masterVolume(): number {
    return this.volume;
  }
  get outputDeviceId(): string {
    return this.outputId;
  }
  /** Talking and levels of the received voices; null without a graph or where it cannot load. */
  get meter(): VoiceMeter | null {
    return this.voiceMeter;
  }
  /** The parts of the graph the remote voices need, or null while there is none. */
  get live(): { ctx: AudioContext; master: GainNode; meter: VoiceMeter | null } | null {
    const { context: ctx, masterNode: master, voiceMeter: meter } = this;
    return ctx && master ? { ctx, master, meter } : null;
  }

  /** Builds the graph with the connection's volume and output device. */
  async open(masterVolume: number, outputDeviceId: string): Promise<void> {
    this.volume = masterVolume;
    this.outputId = outputDeviceId;
    const ctx = this.deps.createAudioContext();
    this.context = ctx;
    await ctx.resume();
    const master = ctx.createGain();
    const limiter = await this.deps.createLimiter(ctx, master);
    // Released meanwhile (a disconnect during the connect): the limiter must not run on.
    if (this.context !== ctx) return limiter.release();
    master.gain.value = this.volume;
    this.masterNode = master;
    this.limiter = limiter;
    this.sink = new OutputSink(ctx, limiter.output, this.deps.document);
    await this.openMeter(ctx);
    await this.sink?.setDevice(this.outputId);
  }

  /** Without the meter voices are still heard; only their talking and levels stay unknown. */
  private async openMeter(ctx: AudioContext): Promise<void> {
    try {
      const newNode = await this.deps.createMeterNodes(ctx);
      if (this.context === ctx) this.voiceMeter = new VoiceMeter(newNode, this.meterListener);
    } catch (err) {
      console.warn('Voice meter failed to load:', err);
    }
  }

  /**
   * The microphone side or the received voices need the context, or no longer do. While neither
   * does (push-to-talk, nobody in range, nothing measured) the context may rest: nothing is
   * played or measured, so nothing is lost, and the audio thread and output stream stop costing.
   */
  need(part: 'talk' | 'voices', on: boolean): void {
    this.needs[part] = on;
    const resting = !this.needs.talk && !this.needs.voices;
    if (!this.context || resting === this.resting) return;
    this.resting = resting;
    this.deps.restAudio(this.context, resting);
  }

  async setOutputDevice(deviceId: string): Promise<void> {
    this.outputId = trimmedId(deviceId);
    await this.sink?.setDevice(this.outputId);
  }

  /** Stored before connecting too; applied at once to a live graph. */
  setMasterVolume(value: number): void {
    this.volume = clamp(value, 0, MASTER_VOLUME_MAX);
    if (this.masterNode) this.masterNode.gain.value = this.volume;
  }

  async release(): Promise<void> {
    this.voiceMeter?.release();
    this.voiceMeter = null;
    disconnectQuietly(this.masterNode);
    this.masterNode = null;
    this.limiter?.release();
    this.limiter = null;
    this.sink?.release();
    this.sink = null;
    const ctx = this.context;
    if (ctx && this.resting) this.deps.restAudio(ctx, false);
    this.resting = false;
    // Taken before the await, so a second release running meanwhile does not close it twice.
    this.context = null;
    if (ctx) await ctx.close();
  }
}
