/** Voice activation keeps the microphone open this long after the last loud sample (ms). */
export const VAD_HOLD_MS = 350;
export const VAD_THRESHOLD_MIN = 0.01;
export const VAD_THRESHOLD_MAX = 1;

export interface VadState {
  talking: boolean;
  /** Time of the last sample at or above the threshold (ms). */
  lastAbove: number;
}

export type VadAction = 'open' | 'close' | null;

/**
 * One voice-activation decision. A single sample at the threshold opens at once; the microphone
 * closes on the first quiet sample more than `VAD_HOLD_MS` after the last loud one. Returns the
 * new `lastAbove` and what to do; an open or close is asked for only when the intent changes.
 */
export function vadDecision(
  level: number,
  threshold: number,
  now: number,
  state: VadState,
): { lastAbove: number; action: VadAction } {
  if (level >= threshold) {
    return { lastAbove: now, action: state.talking ? null : 'open' };
  }
  const expired = now - state.lastAbove > VAD_HOLD_MS;
  return { lastAbove: state.lastAbove, action: state.talking && expired ? 'close' : null };
}
