import { disconnectQuietly } from './audioNodes';
import { LIMITER_CEILING, LIMITER_CHANNELS, LIMITER_PROCESSOR } from './peakLimiter';
import limiterWorkletUrl from './limiterWorkletUrl';
import { workletModule } from '../services/workletModule';

/** The limiter behind the master gain: `output` is what the output device gets. */
export interface MasterLimiter {
  readonly output: AudioNode;
  release(): void;
}

/** Puts a limiter behind `master`; unit tests (and a measurement without it) hand in another. */
export type CreateLimiter = (ctx: BaseAudioContext, master: AudioNode) => Promise<MasterLimiter>;

/** Loads the worklet module once per context. */
const loadModule = workletModule(limiterWorkletUrl);

/** Points on a WaveShaper curve: fine enough that the bend at the ceiling is a sharp corner. */
const CLIP_POINTS = 4097;

/**
 * A WaveShaper curve that leaves every sample within the ceiling as it is and clips the rest to
 * it. The shaper maps −1…1 across the curve and holds its ends beyond, so louder input stays
 * bounded too; between points it interpolates, which never leaves the ceiling either.
 */
export function clipCurve(points = CLIP_POINTS): Float32Array<ArrayBuffer> {
  const curve = new Float32Array(points);
  for (let i = 0; i < points; i++) {
    const x = (2 * i) / (points - 1) - 1;
    curve[i] = Math.max(-LIMITER_CEILING, Math.min(LIMITER_CEILING, x));
  }
  return curve;
}

function hardClip(ctx: BaseAudioContext): WaveShaperNode {
  const shaper = ctx.createWaveShaper();
  shaper.curve = clipCurve();
  // Oversampling filters the clipped signal, and its ringing would overshoot the ceiling again.
  shaper.oversample = 'none';
  return shaper;
}

function limiterNode(ctx: BaseAudioContext): AudioWorkletNode {
  return new AudioWorkletNode(ctx, LIMITER_PROCESSOR, {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [LIMITER_CHANNELS],
    channelCount: LIMITER_CHANNELS,
    channelCountMode: 'explicit',
    channelInterpretation: 'speakers',
  });
}

/**
 * The look-ahead limiter on the audio thread, into a unity gain that stays the output whatever
 * runs before it. Where the worklet cannot load, or its processor fails later (its node would
 * then go silent), a hard clip at the same ceiling takes its place: never unprotected, never mute.
 */
export const createLimiter: CreateLimiter = async (ctx, master) => {
  const output = ctx.createGain();
  let limiter: AudioWorkletNode | null = null;
  let clip: WaveShaperNode | null = null;
  const clipInstead = (err: unknown) => {
    console.warn('Output limiter failed, clipping instead:', err);
    if (limiter) {
      disconnectQuietly(limiter);
      try {
        master.disconnect(limiter);
      } catch {
        // not connected there
      }
    }
    clip = hardClip(ctx);
    master.connect(clip).connect(output);
  };
  try {
    await loadModule(ctx);
    limiter = limiterNode(ctx);
    limiter.onprocessorerror = clipInstead;
    master.connect(limiter).connect(output);
  } catch (err) {
    clipInstead(err);
  }
  const release = () => {
    if (limiter) {
      limiter.onprocessorerror = null;
      limiter.port.postMessage('stop');
      limiter.port.close();
    }
    disconnectQuietly(limiter, clip, output);
  };
  return { output, release };
};
