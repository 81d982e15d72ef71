// @vitest-environment jsdom
import { RoomEvent, Track } from 'livekit-client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeSinkContext } from './test-support/fakeAudio';
import { MEDIA_SAMPLE_MS } from './mediaWatch';
import { MIC_REST_CHECK_MS } from './micRest';
import { fakeSession } from './test-support/fakeSession';
import type { FakeLocalTrack } from './test-support/fakeRoom';

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

describe('VoiceSession.connect', () => {
  it('joins without auto-subscription, publishes a muted microphone and reports', async () => {
    const t = fakeSession();
    t.room.join('peer-1');
    const mutedWhenPublished: boolean[] = [];
    t.room.localParticipant.publishTrack.mockImplementation(async (track) => {
      mutedWhenPublished.push((track as FakeLocalTrack).isMuted);
      return {};
    });
    await t.session.connect('ws://lk', 'tok', '7656', {});

    expect(t.room.registered).toEqual([
      RoomEvent.TrackSubscribed,
      RoomEvent.TrackUnsubscribed,
      RoomEvent.TrackPublished,
      RoomEvent.TrackUnpublished,
      RoomEvent.ParticipantConnected,
      RoomEvent.ParticipantDisconnected,
      RoomEvent.Disconnected,
      RoomEvent.Reconnecting,
      RoomEvent.SignalReconnecting,
      RoomEvent.Reconnected,
    ]);
    expect(t.room.connect).toHaveBeenCalledWith('ws://lk', 'tok', {
      autoSubscribe: false,
      peerConnectionTimeout: 30_000,
    });
    const [track] = t.tracks;
    expect(t.room.localParticipant.publishTrack).toHaveBeenCalledWith(track, {
      source: Track.Source.Microphone,
    });
    expect(mutedWhenPublished).toEqual([true]);
    expect(track!.calls).toEqual(['mute']);
    expect(t.session.isTalking()).toBe(false);
    expect(t.session.connected).toBe(true);
    // master → limiter → output, with no way around the limiter
    const limiter = t.limiters[0]!.output;
    expect([...t.ctx.gains[0]!.outputs]).toEqual([limiter]);
    expect(limiter.outputs.has(t.ctx.destination)).toBe(true);
    // push-to-talk with nothing reading the level: no meter, so no watch of it either; the
    // media connection is watched, and the microphone counts down to its rest (nobody near)
    expect(t.timerPeriods().sort()).toEqual([MEDIA_SAMPLE_MS, MIC_REST_CHECK_MS].sort());
    expect(t.statuses).toEqual([
      'Connected as 7656 · room peers: 1 · interest ≤125m · PTT · falloff + 3D pan (0–100m)',
    ]);
  });

  it('reports voice activation and panning off in the connected text', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'vad', spatial3d: false });
    expect(t.statuses.at(-1)).toBe(
      'Connected as 1 · room peers: 0 · interest ≤125m · voice activation · falloff only (0–100m)',
    );
  });

  it('asks for the chosen microphone only when one is set', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1', { microphoneId: ' mic-9 ', talkMode: 'vad' });
    expect(t.deps.createLocalAudioTrack).toHaveBeenCalledWith({
      autoGainControl: true,
      echoCancellation: true,
      noiseSuppression: true,
      deviceId: 'mic-9',
    });
    // The meter measures that same capture, not a second one of the device.
    expect(t.deps.monitorStream).toHaveBeenCalledWith(t.tracks[0]!.captured);
  });

  it('selects the output device with setSinkId ("" = default) and fails at that step', async () => {
    const ok = fakeSession(new FakeSinkContext());
    await ok.session.connect('ws://lk', 'tok', '1');
    expect((ok.ctx as FakeSinkContext).sinkIds).toEqual(['']);

    const bad = fakeSession(new FakeSinkContext());
    (bad.ctx as FakeSinkContext).sinkError = 'denied';
    await expect(
      bad.session.connect('ws://lk', 'tok', '1', { outputDeviceId: 'x' }),
    ).rejects.toThrow('Ausgang konnte nicht gewechselt werden');
    expect(bad.room.connect).not.toHaveBeenCalled();
  });

  it('connects even when the voice-activation monitor cannot measure the microphone', async () => {
    const t = fakeSession();
    vi.mocked(t.deps.monitorStream).mockImplementation(() => {
      throw new Error('track ended');
    });
    await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'vad' });
    expect(console.warn).toHaveBeenCalledWith('VAD monitor setup failed:', expect.any(Error));
    t.tick(501);
    expect(t.session.getLocalLevel()).toBe(0);
    expect(t.session.isLevelStalled()).toBe(true);
  });
});

describe('VoiceSession.disconnect', () => {
  it('after a connect that failed joining the room releases the context and reports', async () => {
    const t = fakeSession();
    t.room.connectError = new Error('could not establish signal connection');
    await expect(t.session.connect('ws://lk', 'tok', '1')).rejects.toThrow('signal connection');
    expect(t.session.audioCtx).not.toBeNull();

    await t.session.disconnect();
    expect(t.ctx.closed).toBe(true);
    expect(t.session.audioCtx).toBeNull();
    expect(t.session.masterGain).toBeNull();
    expect(t.statuses.at(-1)).toBe('Voice disconnected');
  });

  it('stops the loop, monitor and track, and releases even when the room fails to leave', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1', { talkMode: 'vad' });
    t.room.disconnect.mockRejectedValueOnce(new Error('socket gone'));
    await expect(t.session.disconnect()).rejects.toThrow('socket gone');
    expect(t.timers.size).toBe(0);
    expect(t.levelNodes[0]!.port.closed).toBe(true);
    expect(t.monitorTrack.stop).toHaveBeenCalled();
    expect(t.tracks[0]!.stopped).toBe(true);
    expect(t.session.localTrack).toBeNull();
    expect(t.ctx.closed).toBe(true);
    expect(t.session.getLocalLevel()).toBe(0);
    expect(t.statuses.at(-1)).toBe('Voice disconnected');
  });
});

describe('VoiceSession.setMicrophone and setOutputDevice', () => {
  it('only stores the id while not connected', async () => {
    const t = fakeSession();
    await t.session.setMicrophone('  usb ');
    expect(t.session.micDeviceId).toBe('usb');
    expect(t.deps.createLocalAudioTrack).not.toHaveBeenCalled();
    expect(t.statuses).toEqual([]);
  });

  it.each([
    [true, []],
    [false, ['mute']],
  ])('replaces the published track, talking=%s carried over', async (talking, calls) => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1');
    await t.session.setTalking(talking);
    const mutedWhenPublished: boolean[] = [];
    t.room.localParticipant.publishTrack.mockImplementation(async (track) => {
      mutedWhenPublished.push((track as FakeLocalTrack).isMuted);
      return {};
    });
    await t.session.setMicrophone('usb');
    const [old, fresh] = t.tracks;
    expect(t.room.localParticipant.unpublishTrack).toHaveBeenCalledWith(old);
    expect(old!.stopped).toBe(true);
    expect(t.session.localTrack).toBe(fresh);
    // A closed gate stays closed: the new microphone goes out muted, never open for a moment.
    expect(mutedWhenPublished).toEqual([!talking]);
    expect(fresh!.calls).toEqual(calls);
    expect(t.statuses.at(-1)).toBe('Microphone switched (device usb…)');
  });

  it('rejects without a status when the new device fails, the old track already stopped', async () => {
    const t = fakeSession();
    t.session.setLevelWatched(true);
    await t.session.connect('ws://lk', 'tok', '1');
    const statuses = t.statuses.length;
    vi.mocked(t.deps.createLocalAudioTrack).mockRejectedValueOnce(new Error('NotReadableError'));
    await expect(t.session.setMicrophone('broken')).rejects.toThrow('NotReadableError');
    expect(t.tracks[0]!.stopped).toBe(true);
    expect(t.session.localTrack).toBeNull();
    expect(t.monitorTrack.stop).toHaveBeenCalled();
    expect(t.statuses).toHaveLength(statuses);
    await t.session.setTalking(true);
    expect(t.tracks[0]!.calls).toEqual(['mute']);
  });

  it('carries on when unpublishing the old track fails', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', '1');
    t.room.localParticipant.unpublishTrack.mockRejectedValueOnce(new Error('x'));
    await t.session.setMicrophone('');
    expect(t.statuses.at(-1)).toBe('Microphone: system default');
  });

  it.each([
    ['0123456789abcdef', 'Output switched (device 01234567…)'],
    ['', 'Output: system default'],
  ])('reports the output %j without a context', async (id, text) => {
    const t = fakeSession();
    await t.session.setOutputDevice(id);
    expect(t.statuses).toEqual([text]);
  });
});
