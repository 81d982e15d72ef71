import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { LEVEL_NO_INPUT, LEVEL_PROCESSOR, LevelWindow, RENDER_QUANTUM } from './levelWindow';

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
type ProcessorClass = new (options: { processorOptions: { framesPerPost: number } }) => Processor;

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
  await import('./levelProcessor');
});
afterEach(() => vi.clearAllMocks());

const FRAMES_PER_POST = 7 * RENDER_QUANTUM;
const quantum = (value: number) => new Float32Array(RENDER_QUANTUM).fill(value);

function newProcessor(): Processor {
  const Processor = registered.get(LEVEL_PROCESSOR)!;
  return new Processor({ processorOptions: { framesPerPost: FRAMES_PER_POST } });
}

describe('level processor', () => {
  it('registers under its name', () => {
    expect(registered.has(LEVEL_PROCESSOR)).toBe(true);
  });

  it('posts the level of its latest window once per post period, as a plain number', () => {
    const processor = newProcessor();
    const reference = new LevelWindow();
    const values = [0.02, 0.3, -0.1, 0, 0.5, 0.01, -0.7, 0.2, 0, 0, 0.05, 0.9, 0, 0];
    const expected: number[] = [];
    values.forEach((value, i) => {
      reference.write([quantum(value)]);
      expect(processor.process([[quantum(value)]])).toBe(true);
      if ((i + 1) % 7 === 0) expected.push(reference.level());
    });
    expect(processor.port.posted).toEqual(expected);
    expect(expected[0]).toBeGreaterThan(0);
  });

  it('posts the no-input mark while nothing is connected, and levels again after', () => {
    const processor = newProcessor();
    for (let i = 0; i < 7; i++) processor.process([[]]);
    for (let i = 0; i < 7; i++) processor.process([]);
    for (let i = 0; i < 7; i++) processor.process([[quantum(0)]]);
    expect(processor.port.posted).toEqual([LEVEL_NO_INPUT, LEVEL_NO_INPUT, 0]);
  });

  it('ends itself when the page tells it to stop', () => {
    const processor = newProcessor();
    processor.port.onmessage?.({ data: 'stop' } as MessageEvent);
    expect(processor.process([[quantum(0.5)]])).toBe(false);
    expect(processor.port.posted).toEqual([]);
  });
});
