import { beforeAll, describe, expect, it, vi } from 'vitest';
import { RENDER_QUANTUM } from '../services/levelWindow';
import { LIMITER_PROCESSOR } from './peakLimiter';

interface Processor {
  readonly port: { onmessage: ((event: MessageEvent) => void) | null };
  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
}
type ProcessorClass = new () => Processor;

const RATE = 48000;
/** −1 dBFS exactly: the bound the output must keep. */
const MINUS_1_DBFS = 10 ** (-1 / 20);
const registered = new Map<string, ProcessorClass>();

beforeAll(async () => {
  // The audio worklet scope's globals, as far as the processor uses them.
  vi.stubGlobal(
    'AudioWorkletProcessor',
    class {
      readonly port = { onmessage: null };
    },
  );
  vi.stubGlobal('registerProcessor', (name: string, processor: ProcessorClass) =>
    registered.set(name, processor),
  );
  vi.stubGlobal('sampleRate', RATE);
  await import('./limiterProcessor');
});

type Signal = (frame: number, channel: number) => number;

/** Feeds `seconds` of a stereo signal through a new processor quantum by quantum, as the engine does. */
function limit(signal: Signal, seconds: number) {
  const processor = new (registered.get(LIMITER_PROCESSOR)!)();
  const frames = Math.round(seconds * RATE);
  const input = [new Float32Array(frames), new Float32Array(frames)];
  const output = [new Float32Array(frames), new Float32Array(frames)];
  input.forEach((channel, c) => channel.forEach((_, n) => (channel[n] = signal(n, c))));
  const outQuantum = [new Float32Array(RENDER_QUANTUM), new Float32Array(RENDER_QUANTUM)];
  for (let at = 0; at + RENDER_QUANTUM <= frames; at += RENDER_QUANTUM) {
    const inQuantum = input.map((channel) => channel.subarray(at, at + RENDER_QUANTUM));
    expect(processor.process([inQuantum], [outQuantum])).toBe(true);
    outQuantum.forEach((channel, c) => output[c]!.set(channel, at));
  }
  return { input, output, processor };
}

function peak(channels: Float32Array[], from = 0, to = Infinity): number {
  let most = 0;
  for (const channel of channels) {
    for (const v of channel.subarray(from, to)) most = Math.max(most, Math.abs(v));
  }
  return most;
}

function rmsDb(channel: Float32Array): number {
  let sum = 0;
  for (const v of channel) sum += v * v;
  return 10 * Math.log10(sum / channel.length);
}

/** The output's level against the input's over the same frames, the output taken `delay` later. */
function levelChangeDb(input: Float32Array, output: Float32Array, from: number, delay: number) {
  return rmsDb(output.subarray(from + delay)) - rmsDb(input.subarray(from, input.length - delay));
}

/** The frames by which the output lags: where a lone click in the input comes out. */
function latency(): number {
  const { output } = limit((n) => (n === 1000 ? 0.5 : 0), 0.1);
  return output[0]!.findIndex((v) => v !== 0) - 1000;
}

function randomSigns(seed: number): () => number {
  let state = seed;
  return () => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return state & 0x10000 ? 1 : -1;
  };
}

const sine =
  (amplitude: number, hz: number): Signal =>
  (n) =>
    amplitude * Math.sin((2 * Math.PI * hz * n) / RATE);

describe('output limiter processor', () => {
  const signs = randomSigns(99);
  it.each<[string, Signal]>([
    ['full-scale clipping noise at both sliders’ top (×2.25)', () => 2.25 * signs()],
    ['a full-scale square wave ×2.25', (n, c) => (Math.floor(n / 240 + c / 2) % 2 ? 2.25 : -2.25)],
    ['a sudden step from silence to 3.0', (n, c) => (n < RATE / 4 ? 0 : c ? -3 : 3)],
    ['single-sample spikes of 3.0 in silence', (n) => (n % 997 === 0 ? 3 : 0)],
    ['a loud sine that grows past full scale', (n) => sine((3 * n) / RATE, 330)(n, 0)],
  ])('keeps %s at or below −1 dBFS', (_name, signal) => {
    const { output } = limit(signal, 1);
    expect(peak(output)).toBeLessThanOrEqual(MINUS_1_DBFS);
  });

  it.each<[string, Signal]>([
    ['noise', () => 2.25 * signs()],
    ['a step', (n) => (n < RATE / 4 ? 0 : 3)],
  ])('lets loud %s through at the ceiling instead of muting it', (_name, signal) => {
    const { output } = limit(signal, 1);
    expect(peak(output, RATE / 2)).toBeGreaterThan(0.88);
  });

  it('turns a steady loud tone down rather than clipping it', () => {
    const { input, output } = limit(sine(3, 330), 1);
    const delay = latency();
    const scale = MINUS_1_DBFS / 3;
    const settled = output[0]!.subarray(RATE / 2 + delay);
    const worst = settled.reduce(
      (most, v, n) => Math.max(most, Math.abs(v - scale * input[0]![RATE / 2 + n]!)),
      0,
    );
    expect(worst).toBeLessThan(0.01);
  });

  it('passes a speech-level sine (peak 0.3) unchanged, only delayed by the look-ahead', () => {
    const delay = latency();
    expect(delay).toBeGreaterThan(0);
    expect(delay).toBeLessThanOrEqual(0.002 * RATE);
    const { input, output } = limit(sine(0.3, 220), 1);
    expect(Math.abs(levelChangeDb(input[0]!, output[0]!, 0, delay))).toBeLessThan(0.5);
    const delayed = input[0]!.subarray(0, RATE - delay);
    expect(output[0]!.subarray(delay).every((v, n) => Math.abs(v - delayed[n]!) < 1e-6)).toBe(true);
  });

  it('brings the gain back after a loud burst, gradually', () => {
    const burstEnd = RATE / 4;
    const speech = sine(0.3, 220);
    const { input, output } = limit((n, c) => (n < burstEnd ? 3 * signs() : speech(n, c)), 1);
    const delay = latency();
    const window = (from: number) => [from + delay, from + delay + RATE / 50] as const;
    const heard = (from: number) => peak([output[0]!], ...window(from)) / 0.3;
    // right after the burst the speech is still held down, a quarter second later it is back
    expect(heard(burstEnd)).toBeLessThan(0.5);
    expect(heard(burstEnd + RATE / 20)).toBeGreaterThan(heard(burstEnd));
    expect(Math.abs(levelChangeDb(input[0]!, output[0]!, burstEnd + RATE / 4, delay))).toBeLessThan(
      0.5,
    );
  });

  it('gives silence while nothing is connected, and ends itself when told to stop', () => {
    const processor = new (registered.get(LIMITER_PROCESSOR)!)();
    const out = [new Float32Array(RENDER_QUANTUM).fill(0.7), new Float32Array(RENDER_QUANTUM)];
    expect(processor.process([[]], [out])).toBe(true);
    expect(processor.process([], [out])).toBe(true);
    expect(peak(out)).toBe(0);
    processor.port.onmessage?.({ data: 'stop' } as MessageEvent);
    expect(processor.process([[new Float32Array(RENDER_QUANTUM)]], [out])).toBe(false);
  });
});
