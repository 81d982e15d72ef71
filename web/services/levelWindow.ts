import { LEVEL_FFT_SIZE, levelFromTimeDomain } from './level';

/** Name under which the level processor registers in an audio worklet. */
export const LEVEL_PROCESSOR = 'brakmoor-level';
/** Render quantum of the Web Audio API: frames per `process` call of a worklet. */
export const RENDER_QUANTUM = 128;
/** Level readings per second the meter aims for (at least; fewer quanta per post round down). */
export const LEVEL_POSTS_PER_SECOND = 50;
/** What the processor posts instead of a level while no input reaches it. */
export const LEVEL_NO_INPUT = -1;

/** Frames between two level posts: whole render quanta, at least `LEVEL_POSTS_PER_SECOND`. */
export function levelPostFrames(sampleRate: number): number {
  const quanta = Math.floor(sampleRate / RENDER_QUANTUM / LEVEL_POSTS_PER_SECOND);
  return Math.max(1, quanta) * RENDER_QUANTUM;
}

/**
 * The byte an analyser's `getByteTimeDomainData` gives for one float sample: 128 × (v + 1),
 * clipped to 0..255 and truncated, as Chromium's analyser does it.
 */
export function analyserByte(v: number): number {
  const scaled = 128 * (v + 1);
  if (!(scaled > 0)) return 0;
  if (scaled > 255) return 255;
  return Math.trunc(scaled);
}

/**
 * The latest `LEVEL_FFT_SIZE` samples as analyser bytes, in a ring allocated once. Peak and RMS do
 * not depend on the order of the samples, so the level of the ring is the level an analyser would
 * report for the same window. Several channels are mixed down to their mean, as an analyser does
 * with a stereo input.
 */
export class LevelWindow {
  private readonly ring = new Uint8Array(LEVEL_FFT_SIZE).fill(128);
  private next = 0;

  write(channels: readonly Float32Array[]): void {
    const count = channels.length;
    if (count === 0) return;
    const frames = channels[0]!.length;
    for (let i = 0; i < frames; i++) {
      let sum = 0;
      for (let c = 0; c < count; c++) sum += channels[c]![i]!;
      this.ring[this.next] = analyserByte(count === 1 ? sum : sum / count);
      this.next = this.next + 1 === this.ring.length ? 0 : this.next + 1;
    }
  }

  level(): number {
    return levelFromTimeDomain(this.ring);
  }
}
