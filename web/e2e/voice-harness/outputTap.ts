/**
 * Reads what a session's output device gets (the mix after the limiter): an analyser on that
 * node, its whole window read every 100 ms. The window (0.68 s at 48 kHz) is longer than the
 * pause between reads, so no sample goes unseen unless the page's timers stall; `covered` says
 * whether they did.
 */
const WINDOW = 32768;
const EVERY_MS = 100;

export interface OutputReading {
  /** The largest sample magnitude seen. */
  peak: number;
  /** Mean square level over the reads but the first (whose window reaches back before the start), in dB full scale. */
  dbfs: number;
  covered: boolean;
}

export class OutputTap {
  private readonly analyser: AnalyserNode;
  private readonly buf = new Float32Array(WINDOW);

  constructor(
    private readonly ctx: BaseAudioContext,
    node: AudioNode,
  ) {
    this.analyser = ctx.createAnalyser();
    this.analyser.fftSize = WINDOW;
    node.connect(this.analyser);
  }

  measure(ms: number): Promise<OutputReading> {
    const windowS = WINDOW / this.ctx.sampleRate;
    let peak = 0;
    let squares = 0;
    let count = 0;
    let covered = true;
    let reads = 0;
    let last = this.ctx.currentTime;
    return new Promise((resolve) => {
      const end = performance.now() + ms;
      const read = () => {
        this.analyser.getFloatTimeDomainData(this.buf);
        const first = reads++ === 0;
        for (const v of this.buf) {
          peak = Math.max(peak, Math.abs(v));
          if (!first) squares += v * v;
        }
        if (!first) count += WINDOW;
        const now = this.ctx.currentTime;
        if (now - last > windowS) covered = false;
        last = now;
        if (performance.now() < end) setTimeout(read, EVERY_MS);
        else resolve({ peak, dbfs: 10 * Math.log10(squares / count), covered });
      };
      read();
    });
  }
}
