/**
 * The one microphone level measure, shared by the settings meter and the voice
 * session's voice activation so that a threshold behaves the same in both.
 */

/** Analyser FFT size: samples per reading. */
export const LEVEL_FFT_SIZE = 2048;
/** Analyser smoothing time constant. */
export const LEVEL_SMOOTHING = 0.35;
export const PEAK_WEIGHT = 0.65;
export const RMS_WEIGHT = 2.2;

/**
 * Level in [0, 1] of one time-domain reading (unsigned bytes, 128 = silence):
 * min(1, 0.65 × peak + 2.2 × rms) with samples s = (b − 128) / 128. One pass, no allocation.
 */
export function levelFromTimeDomain(bytes: Uint8Array): number {
  const n = bytes.length;
  if (n === 0) return 0;
  let sum = 0;
  let peak = 0;
  for (let i = 0; i < n; i++) {
    const s = (bytes[i]! - 128) / 128;
    sum += s * s;
    const a = s < 0 ? -s : s;
    if (a > peak) peak = a;
  }
  return Math.min(1, PEAK_WEIGHT * peak + RMS_WEIGHT * Math.sqrt(sum / n));
}
