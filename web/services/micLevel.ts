import { useEffect, useState } from 'react';
import { errorText } from './errors';
import { LevelMeter, createLevelNode } from './levelMeter';
import { acquireAudioContext } from './sharedAudioContext';

/** Shown by the meter whatever made its setup fail. */
export const MIC_LEVEL_ERROR = errorText('MIC_LEVEL_ERROR');

export interface MicLevel {
  /** 0..1; 0 while inactive or failed. */
  level: number;
  error: string | null;
}

/** The audio constraints of the meter: the chosen device as an ideal (not exact) id. */
export function meterConstraints(microphoneId: string): MediaStreamConstraints {
  return {
    audio: {
      ...(microphoneId ? { deviceId: { ideal: microphoneId } } : {}),
      echoCancellation: true,
      noiseSuppression: true,
    },
    video: false,
  };
}

/**
 * The live level of the chosen microphone while `active`, from the same audio-thread processor
 * as voice activation. Restarts when `active` or `microphoneId` changes; each run releases its
 * meter, stream and its use of the audio context when it stops, also when it was still waiting for any of them.
 */
export function useMicLevel(active: boolean, microphoneId: string): MicLevel {
  const [level, setLevel] = useState(0);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let stream: MediaStream | null = null;
    let ctx: AudioContext | null = null;
    let meter: LevelMeter | null = null;

    const release = () => {
      meter?.stop();
      meter = null;
      if (stream) for (const track of stream.getTracks()) track.stop();
      stream = null;
      if (ctx) void ctx.close().catch(() => undefined);
      ctx = null;
    };

    const start = async () => {
      try {
        const obtained = await navigator.mediaDevices.getUserMedia(meterConstraints(microphoneId));
        stream = obtained;
        if (stopped) return release();
        // The client's one context: no second audio thread beside a test tone or a call.
        const context = acquireAudioContext();
        ctx = context;
        await context.resume();
        if (stopped) return release();
        const listener = { sample: (value: number) => setLevel(value) };
        const started = await LevelMeter.start(context, obtained, createLevelNode, listener, 0);
        meter = started;
        if (stopped) return release();
        setError(null);
      } catch {
        if (stopped) return release();
        release();
        setLevel(0);
        setError(MIC_LEVEL_ERROR);
      }
    };
    void start();

    return () => {
      stopped = true;
      release();
      setLevel(0);
    };
  }, [active, microphoneId]);

  return active ? { level, error } : { level: 0, error: null };
}
