/**
 * Audio worklet module: the output limiter on the master bus (see `PeakLimiter`). It runs while
 * the context does; the page stops it with any message when the connection's graph goes, so a
 * context that lives on (the settings' meter still holds it) keeps no idle limiter.
 */
import { LIMITER_PROCESSOR, PeakLimiter } from './peakLimiter';

// The audio worklet scope's globals; the DOM library of TypeScript does not describe them.
declare const AudioWorkletProcessor: {
  prototype: { readonly port: MessagePort };
  new (): { readonly port: MessagePort };
};
declare function registerProcessor(name: string, processor: unknown): void;
declare const sampleRate: number;

export class LimiterProcessor extends AudioWorkletProcessor {
  private readonly limiter = new PeakLimiter(sampleRate);
  private running = true;

  constructor() {
    super();
    this.port.onmessage = () => {
      this.running = false;
    };
  }

  process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean {
    if (!this.running) return false;
    const output = outputs[0];
    if (output) this.limiter.process(inputs[0] ?? [], output);
    return true;
  }
}

registerProcessor(LIMITER_PROCESSOR, LimiterProcessor);
