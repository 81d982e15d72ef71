import { useEffect, useState } from 'react';
import { noteMicrophoneGranted } from './devices';
import { errorText } from './errors';
import { LevelMeter, createLevelNode } from './levelMeter';
import { DEFAULT_MIC_PROCESSING, engineConstraints, type MicProcessing } from './micProcessing';
import { acquireAudioContext } from './sharedAudioContext';
import { createSuppressor, type SuppressorNode } from './suppressor';

/** Shown by the meter whatever made its setup fail. */
export const MIC_LEVEL_ERROR = errorText('MIC_LEVEL_ERROR');

export interface MicLevel {
  /** 0..1; 0 while inactive or failed. */
  level: number;
  error: string | null;
}

/** The audio constraints of the meter: the chosen device as an ideal (not exact) id. */
export function meterConstraints(
  microphoneId: string,
  processing: MicProcessing = DEFAULT_MIC_PROCESSING,
): MediaStreamConstraints {
  return {
    audio: {
      ...(microphoneId ? { deviceId: { ideal: microphoneId } } : {}),
      ...engineConstraints(processing),
    },
    video: false,
  };
}

/** One run of the meter: what it holds, released once when it stops or fails. */
class MeterRun {
  stopped = false;
  private stream: MediaStream | null = null;
  private ctx: AudioContext | null = null;
  private meter: LevelMeter | null = null;
  private suppressor: SuppressorNode | null = null;

  /** Resolves when running, or when stopped meanwhile (everything is then released). */
  async start(microphoneId: string, processing: MicProcessing, show: (level: number) => void) {
    const constraints = meterConstraints(microphoneId, processing);
    this.stream = await navigator.mediaDevices.getUserMedia(constraints);
    if (this.stopped) return this.release();
    // The device lists on screen may still lack the names this capture has just revealed.
    noteMicrophoneGranted();
    // The client's one context: no second audio thread beside a test tone or a call.
    const context = acquireAudioContext();
    this.ctx = context;
    await context.resume();
    if (this.stopped) return this.release();
    // Without the suppressor (it would not load here) the plain microphone is shown, not nothing.
    if (processing.noiseSuppression)
      this.suppressor = await createSuppressor(context).catch(() => null);
    if (this.stopped) return this.release();
    const listener = { sample: show };
    const filter = this.suppressor?.node ?? null;
    const stream = this.stream;
    this.meter = await LevelMeter.start(context, stream, createLevelNode, listener, 0, filter);
    if (this.stopped) this.release();
  }

  stop(): void {
    this.stopped = true;
    this.release();
  }

  release(): void {
    this.meter?.stop();
    this.meter = null;
    this.suppressor?.destroy();
    this.suppressor = null;
    if (this.stream) for (const track of this.stream.getTracks()) track.stop();
    this.stream = null;
    if (this.ctx) void this.ctx.close().catch(() => undefined);
    this.ctx = null;
  }
}

/**
 * The live level of the chosen microphone while `active`, from the same audio-thread processor
 * as voice activation, after the same noise suppression. Restarts when `active`, `microphoneId`
 * or the processing changes; each run releases its meter, stream and its use of the audio context
 * when it stops, also when it was still waiting for any of them.
 */
export function useMicLevel(
  active: boolean,
  microphoneId: string,
  processing: MicProcessing = DEFAULT_MIC_PROCESSING,
): MicLevel {
  const { noiseSuppression, echoCancellation, autoGainControl } = processing;
  const [level, setLevel] = useState(0);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!active) return;
    const run = new MeterRun();
    const chosen = { noiseSuppression, echoCancellation, autoGainControl };
    run.start(microphoneId, chosen, setLevel).then(
      () => {
        if (!run.stopped) setError(null);
      },
      () => {
        if (run.stopped) return;
        run.release();
        setLevel(0);
        setError(MIC_LEVEL_ERROR);
      },
    );
    return () => {
      run.stop();
      setLevel(0);
    };
  }, [active, microphoneId, noiseSuppression, echoCancellation, autoGainControl]);

  return active ? { level, error } : { level: 0, error: null };
}
