/** How the microphone is cleaned before anyone hears it or voice activation measures it. */
export interface MicProcessing {
  /** RNNoise on the audio thread, and the engine's own noise suppression with it. */
  noiseSuppression: boolean;
  echoCancellation: boolean;
  autoGainControl: boolean;
}

export const DEFAULT_MIC_PROCESSING: Readonly<MicProcessing> = Object.freeze({
  noiseSuppression: true,
  echoCancellation: true,
  autoGainControl: true,
});

/** The three fields out of a larger record (the settings, the connect options). */
export function micProcessingOf(from: Partial<MicProcessing>): MicProcessing {
  const pick = (value: unknown, fallback: boolean) =>
    typeof value === 'boolean' ? value : fallback;
  return {
    noiseSuppression: pick(from.noiseSuppression, DEFAULT_MIC_PROCESSING.noiseSuppression),
    echoCancellation: pick(from.echoCancellation, DEFAULT_MIC_PROCESSING.echoCancellation),
    autoGainControl: pick(from.autoGainControl, DEFAULT_MIC_PROCESSING.autoGainControl),
  };
}

/** The capture constraints of the engine's own processing. */
export function engineConstraints(processing: MicProcessing): MicProcessing {
  return { ...processing };
}

export function sameMicProcessing(a: MicProcessing, b: MicProcessing): boolean {
  return (
    a.noiseSuppression === b.noiseSuppression &&
    a.echoCancellation === b.echoCancellation &&
    a.autoGainControl === b.autoGainControl
  );
}
