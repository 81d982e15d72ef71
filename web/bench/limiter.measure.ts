/**
 * Audio-thread cost of the output limiter: its worklet processor fed 10 s of 48 kHz stereo mix in
 * 128-frame render quanta, as the audio thread calls it, once with a voice that stays below the
 * ceiling (the usual case) and once with clipping noise that keeps it limiting; the level
 * processor on 10 s of microphone input is the anchor, measured in the same run.
 * Run: npx vitest run -c bench/vitest.measure.config.ts limiter
 */
import { it } from 'vitest';
import { prng } from './fixtures';

type Processor = { process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean };
type ProcessorClass = new (options: unknown) => Processor;
const registered = new Map<string, ProcessorClass>();
const port = { addEventListener() {}, postMessage() {}, onmessage: null };
const RATE = 48000;
Object.assign(globalThis, {
  AudioWorkletProcessor: class {
    readonly port = port;
  },
  registerProcessor: (name: string, cls: ProcessorClass) => registered.set(name, cls),
  sampleRate: RATE,
});

const SECONDS = 10;
const QUANTUM = 128;

function signal(sample: (i: number, rnd: () => number) => number): Float32Array {
  const rnd = prng(7);
  const out = new Float32Array(RATE * SECONDS);
  for (let i = 0; i < out.length; i++) out[i] = sample(i, rnd);
  return out;
}

const voice = () => {
  let phase = 0;
  return signal((i, rnd) => {
    phase += (2 * Math.PI * (150 + 40 * Math.sin(i / 9000))) / RATE;
    return 0.3 * Math.sin(phase) + 0.05 * (rnd() * 2 - 1);
  });
};
const clippingNoise = () => signal((_i, rnd) => (rnd() < 0.5 ? -2.25 : 2.25));

function run(processor: Processor, channels: Float32Array[]): number {
  const out = channels.map(() => new Float32Array(QUANTUM));
  const start = performance.now();
  for (let i = 0; i + QUANTUM <= channels[0]!.length; i += QUANTUM) {
    processor.process([channels.map((c) => c.subarray(i, i + QUANTUM))], [out]);
  }
  return (performance.now() - start) / SECONDS;
}

/** The best of three runs after two for warm-up, in ms per second of audio. */
function cost(processor: Processor, channels: Float32Array[]): number {
  run(processor, channels);
  run(processor, channels);
  return Math.min(...[0, 1, 2].map(() => run(processor, channels)));
}

async function main() {
  await import('../services/levelProcessor');
  await import('../voice/limiterProcessor');
  const Level = registered.get('brakmoor-level')!;
  const Limiter = registered.get('brakmoor-limiter')!;
  const speech = voice();
  const noise = clippingNoise();
  const levelMs = cost(new Level({ processorOptions: { framesPerPost: 960 } }), [speech]);
  const speechMs = cost(new Limiter({}), [speech, speech]);
  const noiseMs = cost(new Limiter({}), [noise, noise.slice().reverse()]);
  console.log(`level processor (anchor), mono: ${levelMs.toFixed(3)} ms per s of audio`);
  console.log(`limiter, stereo voice below the ceiling: ${speechMs.toFixed(3)} ms per s`);
  console.log(`limiter, stereo clipping noise ×2.25: ${noiseMs.toFixed(3)} ms per s`);
  console.log(
    `ratio limiter / level processor: voice ${(speechMs / levelMs).toFixed(2)}, noise ${(noiseMs / levelMs).toFixed(2)}`,
  );
}

it('measures the limiter against the level processor', main);
