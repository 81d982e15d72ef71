// Audio-thread onset detector: posts the wall-clock time (ms) of the first sample above the
// threshold after at least `quietMs` below it, on the render quantum that carries it.
class OnsetProbe extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions ?? {};
    this.threshold = o.threshold ?? 0.05;
    this.quietFrames = Math.round(((o.quietMs ?? 150) * sampleRate) / 1000);
    this.quiet = this.quietFrames;
  }

  process(inputs) {
    const channel = inputs[0]?.[0];
    if (!channel) return true;
    for (let i = 0; i < channel.length; i++) {
      if (Math.abs(channel[i]) < this.threshold) {
        this.quiet++;
      } else {
        if (this.quiet >= this.quietFrames) {
          this.port.postMessage({ wall: Date.now() + (i * 1000) / sampleRate, frame: currentFrame + i });
        }
        this.quiet = 0;
      }
    }
    return true;
  }
}
registerProcessor('onset-probe', OnsetProbe);
