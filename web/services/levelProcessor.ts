/**
 * Audio worklet module: measures the microphone on the audio thread, so the level keeps coming
 * while the page is hidden, minimised or covered (animation frames and page timers stop or slow
 * down there). Posts one plain number per `levelPostFrames` frames: the level, or
 * `LEVEL_NO_INPUT` while nothing is connected. Nothing is allocated per sample or per post.
 */
import { LEVEL_NO_INPUT, LEVEL_PROCESSOR, LevelWindow, RENDER_QUANTUM } from './levelWindow';

// The audio worklet scope's globals; the DOM library of TypeScript does not describe them.
declare const AudioWorkletProcessor: {
  prototype: { readonly port: MessagePort };
  new (): { readonly port: MessagePort };
};
declare function registerProcessor(name: string, processor: unknown): void;

export interface LevelProcessorOptions {
  processorOptions: { framesPerPost: number };
}

export class LevelProcessor extends AudioWorkletProcessor {
  private readonly window = new LevelWindow();
  private readonly framesPerPost: number;
  private frames = 0;
  private running = true;

  constructor(options: LevelProcessorOptions) {
    super();
    this.framesPerPost = options.processorOptions.framesPerPost;
    // Any message from the page means "stop": the processor then lets itself be collected.
    this.port.onmessage = () => {
      this.running = false;
    };
  }

  process(inputs: Float32Array[][]): boolean {
    if (!this.running) return false;
    const input = inputs[0];
    const hasInput = input !== undefined && input.length > 0;
    if (hasInput) this.window.write(input);
    this.frames += hasInput ? input[0]!.length : RENDER_QUANTUM;
    if (this.frames >= this.framesPerPost) {
      this.frames -= this.framesPerPost;
      this.port.postMessage(hasInput ? this.window.level() : LEVEL_NO_INPUT);
    }
    return true;
  }
}

registerProcessor(LEVEL_PROCESSOR, LevelProcessor);
