import { acquireAudioContext } from '../services/sharedAudioContext';

/**
 * Short local tones when push-to-talk opens (higher) and closes (lower) the microphone. They go
 * straight to this machine's speakers through the client's one audio context (no context and
 * output stream of their own), never into anything that is published.
 */
export function playPttCue(open: boolean): void {
  let ctx: AudioContext | null = null;
  let given = false;
  // Gives this use of the shared context back, exactly once.
  const giveBack = () => {
    if (given || !ctx) return;
    given = true;
    void ctx.close().catch(() => undefined);
  };
  try {
    ctx = acquireAudioContext();
    const held = ctx;
    void held.resume().catch(() => undefined);
    const oscillator = held.createOscillator();
    const gain = held.createGain();
    oscillator.frequency.value = open ? 880 : 520;
    gain.gain.value = 0.12;
    oscillator.connect(gain).connect(held.destination);
    oscillator.onended = () => {
      oscillator.disconnect();
      gain.disconnect();
      giveBack();
    };
    const start = held.currentTime;
    oscillator.start(start);
    oscillator.stop(start + 0.07);
  } catch {
    // No audio here: the cue is a courtesy, push-to-talk works without it.
    giveBack();
  }
}
