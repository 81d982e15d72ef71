/**
 * Short local tones when push-to-talk opens (higher) and closes (lower) the microphone. They go
 * to this machine's speakers through an audio context of their own, which is connected to
 * nothing that is published.
 */
let context: AudioContext | null = null;

export function playPttCue(open: boolean): void {
  try {
    context ??= new AudioContext();
    const ctx = context;
    void ctx.resume().catch(() => undefined);
    const oscillator = ctx.createOscillator();
    const gain = ctx.createGain();
    oscillator.frequency.value = open ? 880 : 520;
    gain.gain.value = 0.12;
    oscillator.connect(gain).connect(ctx.destination);
    const start = ctx.currentTime;
    oscillator.start(start);
    oscillator.stop(start + 0.07);
    oscillator.onended = () => {
      try {
        oscillator.disconnect();
        gain.disconnect();
      } catch {
        // already gone
      }
    };
  } catch {
    // No audio here: the cue is a courtesy, push-to-talk works without it.
  }
}
