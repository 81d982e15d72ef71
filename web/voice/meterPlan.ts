import type { TalkMode } from './voiceTypes';

/** How the microphone meter runs: not at all, on the plain capture, or after RNNoise. */
export type MeterPlan = 'off' | 'plain' | 'suppressed';

/** Who may read the meter's level right now. */
export interface MeterReaders {
  /** A microphone track exists to measure. */
  hasTrack: boolean;
  talkMode: TalkMode;
  /** RNNoise is chosen for the microphone. */
  noiseSuppression: boolean;
  /** The settings sheet shows the level. */
  levelWatched: boolean;
}

/**
 * The meter runs only while something reads it: voice activation decides by it, the settings
 * sheet shows it. Idle with push-to-talk, the
 * audio thread and the page then have nothing to do for the microphone between presses. Voice
 * activation measures after RNNoise, so keyboard and fan noise do not open the gate.
 */
export function meterPlan(r: MeterReaders): MeterPlan {
  if (!r.hasTrack) return 'off';
  if (r.talkMode === 'vad') return r.noiseSuppression ? 'suppressed' : 'plain';
  return r.levelWatched ? 'plain' : 'off';
}
