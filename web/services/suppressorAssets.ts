// RNNoise's worklet module and its WebAssembly builds, emitted by the bundler as files of the page's
// own origin: the desktop host's script policy refuses worklet modules from blob or data URLs.
export { default as workletUrl } from '@sapphi-red/web-noise-suppressor/rnnoiseWorklet.js?url';
export { default as wasmUrl } from '@sapphi-red/web-noise-suppressor/rnnoise.wasm?url';
export { default as simdWasmUrl } from '@sapphi-red/web-noise-suppressor/rnnoise_simd.wasm?url';
