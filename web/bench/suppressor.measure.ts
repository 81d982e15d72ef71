/**
 * Audio-thread cost of the microphone's noise suppressor: the RNNoise worklet processor and, as
 * the anchor measured in the same run, the level processor, each fed 10 s of 48 kHz microphone
 * input in 128-frame render quanta, as the audio thread calls them. Prints ms per second of audio
 * for both and their ratio. Run: npx vitest run -c bench/vitest.measure.config.ts suppressor
 */
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { it } from 'vitest';
import { prng } from './fixtures';

type Processor = { process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean };
type ProcessorClass = new (options: unknown) => Processor;
const registered = new Map<string, ProcessorClass>();
const port = { addEventListener() {}, postMessage() {}, onmessage: null };
Object.assign(globalThis, {
  AudioWorkletProcessor: class {
    readonly port = port;
  },
  registerProcessor: (name: string, cls: ProcessorClass) => registered.set(name, cls),
});

const RATE = 48000;
const SECONDS = 10;
const QUANTUM = 128;

/** Speech-like buzz with broadband noise: RNNoise's cost does not depend much on the content. */
function microphone(): Float32Array {
  const rnd = prng(7);
  const out = new Float32Array(RATE * SECONDS);
  let phase = 0;
  for (let i = 0; i < out.length; i++) {
    phase += (2 * Math.PI * (150 + 40 * Math.sin(i / 9000))) / RATE;
    out[i] = 0.3 * Math.sin(phase) + 0.05 * (rnd() * 2 - 1);
  }
  return out;
}

function run(processor: Processor, input: Float32Array): number {
  const out = new Float32Array(QUANTUM);
  const start = performance.now();
  for (let i = 0; i + QUANTUM <= input.length; i += QUANTUM) {
    processor.process([[input.subarray(i, i + QUANTUM)]], [[out]]);
  }
  return (performance.now() - start) / SECONDS;
}

async function main() {
  const require = createRequire(import.meta.url);
  // The module's Emscripten loader sees Node here and asks for its CommonJS globals.
  Object.assign(globalThis, { require, __dirname: '.' });
  await import('@sapphi-red/web-noise-suppressor/rnnoiseWorklet.js');
  await import('../services/levelProcessor');
  const wasm = readFileSync(require.resolve('@sapphi-red/web-noise-suppressor/rnnoise_simd.wasm'));
  const Rnnoise = registered.get('@sapphi-red/web-noise-suppressor/rnnoise')!;
  const Level = [...registered].find(([name]) => !name.startsWith('@'))![1];
  const rnnoise = new Rnnoise({
    processorOptions: { maxChannels: 1, wasmBinary: wasm.buffer.slice(wasm.byteOffset) },
  });
  const level = new Level({ processorOptions: { framesPerPost: 960 } });
  // The suppressor compiles its WebAssembly asynchronously; wait until it processes.
  await new Promise((r) => setTimeout(r, 500));
  const input = microphone();
  for (let i = 0; i < 2; i++) {
    run(rnnoise, input); // warm-up
    run(level, input);
  }
  const rnnoiseMs = Math.min(...[0, 1, 2].map(() => run(rnnoise, input)));
  const levelMs = Math.min(...[0, 1, 2].map(() => run(level, input)));
  console.log(`rnnoise: ${rnnoiseMs.toFixed(3)} ms per s of audio`);
  console.log(`level processor (anchor): ${levelMs.toFixed(3)} ms per s of audio`);
  console.log(`ratio rnnoise / level processor: ${(rnnoiseMs / levelMs).toFixed(1)}`);
}

it('measures the suppressor against the level processor', main);
