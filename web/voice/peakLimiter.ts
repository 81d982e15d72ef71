import { RENDER_QUANTUM } from '../services/levelWindow';

/** Name under which the output limiter registers in an audio worklet. */
export const LIMITER_PROCESSOR = 'brakmoor-limiter';
/**
 * The most any sample may reach at the output: −1 dBFS, as the 32-bit float just below it (the
 * samples' own type, so a clamped sample is stored exactly).
 */
export const LIMITER_CEILING = Math.fround(10 ** (-1 / 20));
/** How far ahead the limiter sees: the output is delayed by this much (s). */
export const LIMITER_LOOKAHEAD_S = 0.0015;
/** Time constant with which the gain comes back after a loud passage (s). */
export const LIMITER_RELEASE_S = 0.06;
/** The output's channels: the panned voices are stereo. */
export const LIMITER_CHANNELS = 2;

/**
 * A look-ahead peak limiter for the output, so that no remote voice, however loud it is sent and
 * however far the volume sliders raise it, reaches the ears above `LIMITER_CEILING`. What stays
 * below the ceiling passes unchanged, only delayed by the look-ahead.
 *
 * Each frame needs a gain of ceiling / peak (or 1). The gain applied to the delayed frame is the
 * mean, over the look-ahead, of the smallest need seen within the look-ahead before each of those
 * frames: every term is at most the delayed frame's own need, so the bound holds exactly, while
 * the gain glides down over the look-ahead instead of jumping. It rises again with the release
 * time constant. A final clamp makes the ceiling a guarantee against rounding (and turns NaN into
 * silence). All channels share one gain so the stereo image stays put. Nothing is allocated
 * per quantum.
 */
export class PeakLimiter {
  private readonly lookahead: number;
  private readonly window: number;
  private readonly release: number;
  /** The last `lookahead` input frames per channel, in a ring. */
  private readonly delay: Float32Array[];
  private delayAt = 0;
  /** Sliding minimum of the needed gains: a deque of rising values with their frame numbers. */
  private readonly minValues: Float64Array;
  private readonly minFrames: Float64Array;
  private minHead = 0;
  private minSize = 0;
  /** The sliding minima of the last `window` frames and their sum, for the mean. */
  private readonly held: Float64Array;
  private heldAt = 0;
  private heldSum: number;
  private frame = 0;
  private gain = 1;
  /** Per quantum: the input channel each output channel reads (or `silence`). */
  private readonly sources: Float32Array[];
  private silence = new Float32Array(RENDER_QUANTUM);

  constructor(sampleRate: number, channels = LIMITER_CHANNELS) {
    this.lookahead = Math.max(1, Math.round(LIMITER_LOOKAHEAD_S * sampleRate));
    this.window = this.lookahead + 1;
    this.release = 1 - Math.exp(-1 / (LIMITER_RELEASE_S * sampleRate));
    this.delay = Array.from({ length: channels }, () => new Float32Array(this.lookahead));
    this.minValues = new Float64Array(this.window);
    this.minFrames = new Float64Array(this.window);
    this.held = new Float64Array(this.window).fill(1);
    this.heldSum = this.window;
    this.sources = new Array<Float32Array>(channels).fill(this.silence);
  }

  /** Frames by which the output lags the input. */
  get latency(): number {
    return this.lookahead;
  }

  /**
   * Limits one quantum of `input` into `output` (up to the channels given at construction). A
   * missing input (nothing connected) counts as silence; a mono input feeds every channel.
   */
  process(input: readonly Float32Array[], output: Float32Array[]): void {
    const frames = output[0]?.length ?? 0;
    if (frames === 0) return;
    if (this.silence.length < frames) this.silence = new Float32Array(frames);
    const channels = Math.min(output.length, this.delay.length);
    for (let c = 0; c < channels; c++) {
      this.sources[c] = input.length === 0 ? this.silence : input[Math.min(c, input.length - 1)]!;
    }
    for (let i = 0; i < frames; i++) {
      let peak = 0;
      for (let c = 0; c < channels; c++) {
        const a = Math.abs(this.sources[c]![i]!);
        if (a > peak) peak = a;
      }
      const gain = this.nextGain(peak > LIMITER_CEILING ? LIMITER_CEILING / peak : 1);
      this.emit(i, channels, gain, output);
    }
  }

  /** Takes the need of the newest frame and gives the gain for the frame leaving the delay. */
  private nextGain(need: number): number {
    const size = this.window;
    while (this.minSize > 0 && this.minValues[this.minSlot(this.minSize - 1)]! >= need) {
      this.minSize--;
    }
    const slot = this.minSlot(this.minSize);
    this.minValues[slot] = need;
    this.minFrames[slot] = this.frame;
    this.minSize++;
    if (this.minFrames[this.minHead]! <= this.frame - size) {
      this.minHead = this.minSlot(1);
      this.minSize--;
    }
    const least = this.minValues[this.minHead]!;
    this.heldSum += least - this.held[this.heldAt]!;
    this.held[this.heldAt] = least;
    this.heldAt = this.heldAt + 1 === size ? 0 : this.heldAt + 1;
    this.frame++;
    const target = Math.min(1, this.heldSum / size);
    this.gain = target < this.gain ? target : this.gain + (target - this.gain) * this.release;
    return this.gain;
  }

  /** The ring slot `offset` places after the deque's head. */
  private minSlot(offset: number): number {
    const slot = this.minHead + offset;
    return slot >= this.window ? slot - this.window : slot;
  }

  /** Writes frame `i` into the delay and the frame it pushes out, limited, into `output`. */
  private emit(i: number, channels: number, gain: number, output: Float32Array[]): void {
    const at = this.delayAt;
    const ceiling = LIMITER_CEILING;
    for (let c = 0; c < channels; c++) {
      const line = this.delay[c]!;
      const y = line[at]! * gain;
      line[at] = this.sources[c]![i]!;
      output[c]![i] = y >= -ceiling ? (y <= ceiling ? y : ceiling) : y < -ceiling ? -ceiling : 0;
    }
    this.delayAt = at + 1 === this.lookahead ? 0 : at + 1;
  }
}
