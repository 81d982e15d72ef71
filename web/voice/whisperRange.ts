import { DEFAULT_SETTINGS, WHISPER_RANGE_MAX_M, WHISPER_RANGE_MIN_M } from '../services/settings';

export const DEFAULT_WHISPER_RANGE_M = DEFAULT_SETTINGS.whisperRangeM;
/**
 * A whisper listener stays allowed up to this multiple of the range (10 m in, 14 m out): like the
 * interest set's two radii, it keeps a player at the edge from being let in and out frame by frame.
 */
export const WHISPER_STAY_FACTOR = 1.4;

/** Normal speech reaches the interest set; a whisper only the players within the whisper range. */
export type TalkRange = 'normal' | 'whisper';

/** Enter and stay radii of a whisper range, the range limited to 3..30 m. */
export function whisperRadii(rangeM: number): { enterM: number; exitM: number } {
  const enterM = Math.min(WHISPER_RANGE_MAX_M, Math.max(WHISPER_RANGE_MIN_M, rangeM));
  return { enterM, exitM: enterM * WHISPER_STAY_FACTOR };
}
