import type { MicProcessing } from '../services/micProcessing';

/** What a change of the microphone processing does to a live track. */
export interface ProcessingSteps {
  /** Capture the device anew: the engine applies its processing only when it opens a capture. */
  reacquire: boolean;
  /** RNNoise on the published track: put in, taken out, or left as it is. */
  processor: 'attach' | 'detach' | 'keep';
}

export function processingSteps(previous: MicProcessing, next: MicProcessing): ProcessingSteps {
  const reacquire =
    previous.noiseSuppression !== next.noiseSuppression ||
    previous.echoCancellation !== next.echoCancellation ||
    previous.autoGainControl !== next.autoGainControl;
  let processor: ProcessingSteps['processor'] = 'keep';
  if (next.noiseSuppression && !previous.noiseSuppression) processor = 'attach';
  if (!next.noiseSuppression && previous.noiseSuppression) processor = 'detach';
  return { reacquire, processor };
}
