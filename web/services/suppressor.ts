// The package defines its node class as it loads, so it is loaded only where Web Audio exists.
type NoiseSuppressor = typeof import('@sapphi-red/web-noise-suppressor');
import { simdWasmUrl, wasmUrl, workletUrl } from './suppressorAssets';

/** A running suppressor: one audio node in, one out; `destroy` frees its WebAssembly state. */
export interface SuppressorNode {
  readonly node: AudioNode;
  destroy(): void;
}

/** Makes a suppressor node in `ctx`; unit tests hand in a fake. */
export type CreateSuppressor = (ctx: BaseAudioContext) => Promise<SuppressorNode>;

let binary: Promise<ArrayBuffer> | null = null;
const modules = new WeakMap<BaseAudioContext, Promise<void>>();

/** The WebAssembly binary, fetched once for the page (a failed fetch is tried again next time). */
function loadBinary(lib: NoiseSuppressor): Promise<ArrayBuffer> {
  if (!binary) {
    const loading = lib.loadRnnoise({ url: wasmUrl, simdUrl: simdWasmUrl });
    loading.catch(() => {
      if (binary === loading) binary = null;
    });
    binary = loading;
  }
  return binary;
}

function loadModule(ctx: BaseAudioContext): Promise<void> {
  let loading = modules.get(ctx);
  if (!loading) {
    loading = ctx.audioWorklet.addModule(workletUrl);
    loading.catch(() => modules.delete(ctx));
    modules.set(ctx, loading);
  }
  return loading;
}

/**
 * RNNoise on the audio thread, mono (the microphone is one channel). It works in 10 ms frames at
 * 48 kHz; other context rates still run, with the model's bands shifted.
 */
export const createSuppressor: CreateSuppressor = async (ctx) => {
  const lib = await import('@sapphi-red/web-noise-suppressor');
  const [wasmBinary] = await Promise.all([loadBinary(lib), loadModule(ctx)]);
  const node = new lib.RnnoiseWorkletNode(ctx as AudioContext, { maxChannels: 1, wasmBinary });
  return { node, destroy: () => node.destroy() };
};
