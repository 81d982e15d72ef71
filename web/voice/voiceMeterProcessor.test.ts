import { beforeAll, describe, expect, it, vi } from 'vitest';
import { RENDER_QUANTUM } from '../services/levelWindow';
import { VOICE_METER_PROCESSOR, talkingMessage, voiceInput } from './voiceMeterCore';

/** The worklet side of the message port. */
class FakeProcessorPort {
  onmessage: ((event: MessageEvent) => void) | null = null;
  readonly posted: unknown[] = [];
  postMessage(message: unknown): void {
    this.posted.push(message);
  }
}

interface Processor {
  readonly port: FakeProcessorPort;
  process(inputs: Float32Array[][]): boolean;
}
type ProcessorClass = new (options: { numberOfInputs: number }) => Processor;

const registered = new Map<string, ProcessorClass>();

beforeAll(async () => {
  // The audio worklet scope's globals, as far as the processor uses them.
  vi.stubGlobal(
    'AudioWorkletProcessor',
    class {
      readonly port = new FakeProcessorPort();
    },
  );
  vi.stubGlobal('registerProcessor', (name: string, processor: ProcessorClass) =>
    registered.set(name, processor),
  );
  vi.stubGlobal('currentTime', 0);
  await import('./voiceMeterProcessor');
});

describe('voice meter processor', () => {
  it('posts talking changes on the audio clock, one slot per input pair, and stops when told', () => {
    const Processor = registered.get(VOICE_METER_PROCESSOR)!;
    const processor = new Processor({ numberOfInputs: 4 });
    const loud = [new Float32Array(RENDER_QUANTUM).fill(0.5)];
    const second = (channels: Float32Array[]) => {
      const inputs: Float32Array[][] = [[], [], [], []];
      inputs[voiceInput(1)] = channels;
      return inputs;
    };
    vi.stubGlobal('currentTime', 1);
    expect(processor.process(second(loud))).toBe(true);
    vi.stubGlobal('currentTime', 1.2);
    processor.process(second([]));
    vi.stubGlobal('currentTime', 1.5);
    processor.process(second([]));
    expect(processor.port.posted).toEqual([talkingMessage(1, true), talkingMessage(1, false)]);

    processor.port.onmessage?.({ data: 'stop' } as MessageEvent);
    processor.port.onmessage?.({ data: 'levels-on' } as MessageEvent);
    expect(processor.process(second(loud))).toBe(false);
    expect(processor.port.posted).toHaveLength(2);
  });
});
