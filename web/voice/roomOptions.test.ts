import { describe, expect, it } from 'vitest';
import {
  ROOM_CONNECT_OPTIONS,
  ROOM_OPTIONS,
  micCaptureOptions,
  readConnectOptions,
} from './roomOptions';
import type { TalkMode, VoiceConnectOptions } from './voiceTypes';

describe('readConnectOptions', () => {
  it('gives push-to-talk, panning, default devices, threshold 0.06 and volume 1 without options', () => {
    expect(readConnectOptions()).toEqual({
      spatial3d: true,
      micDeviceId: '',
      outputDeviceId: '',
      talkMode: 'ptt',
      vadThreshold: 0.06,
      masterVolume: 1,
      playerVolumes: new Map(),
      processing: { noiseSuppression: true, echoCancellation: true, autoGainControl: true },
      whisper: false,
      whisperRangeM: 10,
    });
  });

  it.each<[string, VoiceConnectOptions, Partial<ReturnType<typeof readConnectOptions>>]>([
    [
      'trims device ids',
      { microphoneId: '  mic-1 ', outputDeviceId: ' out ' },
      { micDeviceId: 'mic-1', outputDeviceId: 'out' },
    ],
    ['treats blank ids as the default', { microphoneId: '   ' }, { micDeviceId: '' }],
    ['takes "vad" only when exact', { talkMode: 'VAD' as TalkMode }, { talkMode: 'ptt' }],
    ['reads "vad"', { talkMode: 'vad' }, { talkMode: 'vad' }],
    [
      'does not clamp numbers',
      { vadThreshold: 5, masterVolume: 3 },
      { vadThreshold: 5, masterVolume: 3 },
    ],
    ['ignores non-numbers', { vadThreshold: 'x' as unknown as number }, { vadThreshold: 0.06 }],
    ['keeps panning off', { spatial3d: false }, { spatial3d: false }],
    [
      'copies player volumes',
      { playerVolumes: { a: 0.5, b: 2 } },
      {
        playerVolumes: new Map([
          ['a', 0.5],
          ['b', 2],
        ]),
      },
    ],
  ])('%s', (_name, options, expected) => {
    expect(readConnectOptions(options)).toMatchObject(expected);
  });
});

describe('room and capture options', () => {
  it('joins without automatic subscription, with time for a slow media connection, adaptive stream, dynacast, voice processing and DTX', () => {
    expect(ROOM_CONNECT_OPTIONS).toEqual({ autoSubscribe: false, peerConnectionTimeout: 30_000 });
    expect(ROOM_OPTIONS).toEqual({
      adaptiveStream: true,
      dynacast: true,
      audioCaptureDefaults: {
        autoGainControl: true,
        echoCancellation: true,
        noiseSuppression: true,
      },
      publishDefaults: { audioPreset: { maxBitrate: 24_000 }, dtx: true, red: true },
    });
  });

  it('names a device only when one is chosen', () => {
    expect(micCaptureOptions('')).not.toHaveProperty('deviceId');
    expect(micCaptureOptions('abc')).toMatchObject({ deviceId: 'abc', echoCancellation: true });
  });
});
