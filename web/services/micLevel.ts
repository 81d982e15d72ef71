import { useEffect, useState } from 'react';
import { LEVEL_FFT_SIZE, LEVEL_SMOOTHING, levelFromTimeDomain } from './level';

export const MIC_LEVEL_ERROR = 'Mikrofon-Zugriff nötig für den Pegel.';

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
 * The live level of the chosen microphone while `active`. Restarts when `active` or
 * `microphoneId` changes; each run releases its stream and audio context when it stops, also when
 * it was still waiting for either.
 */
export function useMicLevel(active: boolean, microphoneId: string): MicLevel {
  const [level, setLevel] = useState(0);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let stream: MediaStream | null = null;
    let ctx: AudioContext | null = null;
    let raf = 0;

    const release = () => {
      if (raf !== 0) cancelAnimationFrame(raf);
      raf = 0;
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
        const context = new AudioContext();
        ctx = context;
        await context.resume();
        if (stopped) return release();
        const source = context.createMediaStreamSource(obtained);
        const analyser = context.createAnalyser();
        analyser.fftSize = LEVEL_FFT_SIZE;
        analyser.smoothingTimeConstant = LEVEL_SMOOTHING;
        source.connect(analyser);
        const buf = new Uint8Array(analyser.fftSize); // once per run, reused every frame
        const frame = () => {
          if (stopped) return;
          analyser.getByteTimeDomainData(buf);
          setLevel(levelFromTimeDomain(buf));
          raf = requestAnimationFrame(frame);
        };
        setError(null);
        raf = requestAnimationFrame(frame);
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
