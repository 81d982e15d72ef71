/**
 * Audio worklet module: who of the received voices talks, and how loud each is heard, for every
 * voice in one processor (see `VoiceMeterCore`). It posts changes only, so the page wakes for a
 * voice that starts or stops talking, not for every voice ten or fifty times a second.
 */
import { VOICE_METER_PROCESSOR, VoiceMeterCore, type MeterCommand } from './voiceMeterCore';

// The audio worklet scope's globals; the DOM library of TypeScript does not describe them.
declare const AudioWorkletProcessor: {
  prototype: { readonly port: MessagePort };
  new (): { readonly port: MessagePort };
};
declare function registerProcessor(name: string, processor: unknown): void;
declare const currentTime: number;

export interface VoiceMeterOptions {
  numberOfInputs: number;
}

export class VoiceMeterProcessor extends AudioWorkletProcessor {
  private readonly core: VoiceMeterCore;
  private running = true;

  constructor(options: VoiceMeterOptions) {
    super();
    const slots = Math.floor(options.numberOfInputs / 2);
    this.core = new VoiceMeterCore(slots, (message) => this.port.postMessage(message));
    this.port.onmessage = (event: MessageEvent<MeterCommand>) => {
      this.running = this.running && this.core.command(event.data);
    };
  }

  process(inputs: Float32Array[][]): boolean {
    if (!this.running) return false;
    this.core.process(inputs, currentTime * 1000);
    return true;
  }
}

registerProcessor(VOICE_METER_PROCESSOR, VoiceMeterProcessor);
