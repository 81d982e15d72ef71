import { readBinary } from './readBinary';
import { simdWasmUrl, wasmUrl, workletUrl } from './suppressorAssets';
import { workletModule } from './workletModule';

// The smallest module using a SIMD instruction: valid where the engine has WebAssembly SIMD.
const SIMD_PROBE = new Uint8Array([
  0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15,
  253, 98, 11,
]);

/** A running suppressor: one audio node in, one out; `destroy` frees its WebAssembly state. */
export interface SuppressorNode {
  readonly node: AudioNode;
  destroy(): void;
}

/** Makes a suppressor node in `ctx`; unit tests hand in a fake. */
export type CreateSuppressor = (ctx: BaseAudioContext) => Promise<SuppressorNode>;

let binary: Promise<ArrayBuffer> | null = null;
/** The WebAssembly binary, fetched once for the page (a failed fetch is tried again next time). */
function loadBinary(): Promise<ArrayBuffer> {
  if (!binary) {
    const loading = readBinary(WebAssembly.validate(SIMD_PROBE) ? simdWasmUrl : wasmUrl);
    loading.catch(() => {
      if (binary === loading) binary = null;
    });
    binary = loading;
  }
  return binary;
}

/** Loads the worklet module once per context. */
const loadModule = workletModule(workletUrl);

/**
 * RNNoise on the audio thread, mono (the microphone is one channel). It works in 10 ms frames at
 * 48 kHz; other context rates still run, with the model's bands shifted.
 */
export const createSuppressor: CreateSuppressor = async (ctx) => {
  // The package defines its node class as it loads, so it is loaded only where Web Audio exists.
  const lib = await import('@sapphi-red/web-noise-suppressor');
  const [wasmBinary] = await Promise.all([loadBinary(), loadModule(ctx)]);
  const node = new lib.RnnoiseWorkletNode(ctx as AudioContext, { maxChannels: 1, wasmBinary });
  return { node, destroy: () => node.destroy() };
};
