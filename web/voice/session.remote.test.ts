// @vitest-environment jsdom
import { RoomEvent } from 'livekit-client';
import { afterEach, describe, expect, it } from 'vitest';
import { MASTER_VOLUME_MAX, PLAYER_VOLUME_MAX } from '../services/settings';
import type { WorldPosition } from '../services/world';
import { FakeRemoteTrack } from './test-support/fakeRoom';
import { fakeSession, flush } from './test-support/fakeSession';
import { at, connected } from './test-support/connectedSession';

afterEach(() => {
  document.body.innerHTML = '';
});

describe('VoiceSession subscriptions', () => {
  it('subscribes members only, with hysteresis, and never players outside the frame', async () => {
    const t = await connected(['b', 'ghost']);
    const steps: [number, boolean][] = [
      [118, false],
      [109, true],
      [124, true],
      [125.5, false],
      [118, false],
    ];
    for (const [distance, subscribed] of steps) {
      t.session.updateWorld([at('me', 0), at('b', distance)]);
      expect([distance, t.publications.get('b')!.isSubscribed]).toEqual([distance, subscribed]);
    }
    expect(t.publications.get('ghost')!.setSubscribed).not.toHaveBeenCalled();
  });

  it('calls setSubscribed only where the state differs', async () => {
    const t = await connected();
    for (let i = 0; i < 3; i++) t.session.updateWorld([at('me', 0), at('b', 10)]);
    expect(t.publications.get('b')!.setSubscribed).toHaveBeenCalledTimes(1);
  });

  it('subscribes a member’s audio published later, but not video', async () => {
    const t = await connected([]);
    const late = t.room.join('c', ' Carla ');
    t.room.emit(RoomEvent.ParticipantConnected, late);
    t.session.updateWorld([at('me', 0), at('c', 5)]);
    const video = late.publish('TR_v');
    video.kind = 'video';
    const audio = late.publish('TR_a');
    t.room.emit(RoomEvent.TrackPublished, video, late);
    t.room.emit(RoomEvent.TrackPublished, audio, late);
    expect(video.setSubscribed).not.toHaveBeenCalled();
    expect(audio.isSubscribed).toBe(true);
    expect(t.session.names.get('c')).toBe('Carla');
  });

  it('receives one voice per player: the first microphone publication, nothing else', async () => {
    const t = await connected([]);
    const flood = t.room.join('flood');
    const extra = (sid: string, source: string, kind = 'audio') =>
      Object.assign(flood.publish(sid), { source, kind });
    const others = [
      extra('TR_screen_audio', 'screen_share_audio'),
      extra('TR_camera', 'camera', 'video'),
      extra('TR_unknown', 'unknown'),
    ];
    const voice = extra('TR_voice', 'microphone');
    const second = extra('TR_voice2', 'microphone');
    t.session.updateWorld([at('me', 0), at('flood', 20)]);
    for (const publication of [...others, voice, second]) {
      t.room.emit(RoomEvent.TrackPublished, publication, flood);
    }
    expect(voice.isSubscribed).toBe(true);
    for (const publication of [...others, second]) {
      expect(publication.setSubscribed).not.toHaveBeenCalled();
    }
    expect(t.statuses).toContain(
      'Ignored a track of flood (microphone): only one microphone per player is received',
    );

    // The voice goes: the next microphone publication is the voice now.
    flood.audioTrackPublications.delete('TR_voice');
    t.room.emit(RoomEvent.TrackUnpublished, voice, flood);
    expect(second.isSubscribed).toBe(true);
    expect(t.session.subscribedCount()).toBe(1);
  });

  it('hands back a track it did not ask for and keeps playing the voice', async () => {
    const t = await connected(['b']);
    t.session.updateWorld([at('me', 0), at('b', 20)]);
    const voice = await t.subscribe('b');
    const b = t.room.remoteParticipants.get('b')!;
    const pushed = Object.assign(b.publish('TR_pushed'), { source: 'screen_share_audio' });
    const stray = new FakeRemoteTrack();
    t.room.emit(RoomEvent.TrackSubscribed, stray, pushed, b);
    await flush();
    expect(pushed.setSubscribed).toHaveBeenCalledWith(false);
    expect(t.session.remotes.get('b')!.track).toBe(voice);
    // Neither keeps the SDK's per-track watch running (it polls on every animation frame).
    expect([voice, stray].map((track) => (track as FakeRemoteTrack).monitorStopped)).toEqual([
      true,
      true,
    ]);
    t.room.emit(RoomEvent.TrackUnsubscribed, stray, pushed, b);
    expect(t.session.remotes.get('b')!.track).toBe(voice);
  });

  it('drops every subscription when the local player is missing from the frame', async () => {
    const t = await connected();
    t.session.updateWorld([at('me', 0), at('b', 10)]);
    t.session.updateWorld([at('b', 10)]);
    expect(t.publications.get('b')!.isSubscribed).toBe(false);
    expect(t.session.subscribedCount()).toBe(0);
  });

  it('counts the audio actually received, not the players in range', async () => {
    // 'quiet' is in range but publishes nothing; 'b' publishes and is subscribed.
    const t = await connected(['b']);
    t.room.join('quiet');
    t.session.updateWorld([at('me', 0), at('b', 10), at('quiet', 20)]);
    expect(t.session.getNearbyPlayers()).toHaveLength(2);
    expect(t.session.subscribedCount()).toBe(1);
    expect(t.session.state.getSnapshot().subscribed).toBe(1);
  });
});

describe('VoiceSession remote voices', () => {
  it('builds a hidden, muted element and the chain into the master gain', async () => {
    const t = await connected();
    t.session.updateWorld([at('me', 0), at('b', 20)]);
    await t.subscribe('b');
    const record = t.session.remotes.get('b')!;
    expect(record.audioEl.muted).toBe(true);
    expect(record.audioEl.volume).toBe(0);
    expect(record.audioEl.style.display).toBe('none');
    expect(record.audioEl.parentElement).toBe(document.body);
    const source = t.ctx.sources.at(-1)!;
    expect(source.stream).toEqual({ id: 'stream' });
    const panner = t.ctx.panners[0];
    expect(panner!.panningModel).toBe('equalpower');
    expect(panner!.rolloffFactor).toBe(0);
    expect(t.ctx.gains.at(-1)!.outputs.has(t.session.masterGain)).toBe(true);
    // the meter hears the voice as received; no analyser is left for the page to read
    expect(t.meterNodes[0]!.inputs.get(0)).toBe(source);
    expect(t.ctx.analysers).toEqual([]);
    expect(t.statuses.at(-1)).toBe('Subscribed b · audio 1 · interest 1');
  });

  it.each([
    ['20 m, volume 1.5, panning on', 20, 0, 1.5, true, 0.776, [0, 0, -2], 'ahead'],
    ['20 m to the right (+z), panning on', 0, 20, 1, true, 0.5172, [3, 0, 0], 'RIGHT'],
    ['20 m to the right, panning off', 0, 20, 1, false, 0.5172, [0, 0, -2], null],
    ['beyond 100 m but still a member', 110, 0, 1, true, 0, [0, 0, -2], 'ahead'],
  ] as const)('mixes %s', async (_name, x, z, volume, spatial3d, gain, position, label) => {
    const t = await connected(['b'], { spatial3d, playerVolumes: { b: volume } });
    t.session.updateWorld([at('me', 0), at('b', x, z)]);
    await t.subscribe('b');
    const record = t.session.remotes.get('b')!;
    expect(record.gain!.gain.value).toBeCloseTo(gain, 3);
    expect(record.lastGain).toBeCloseTo(gain, 3);
    t.ctx.panners[0]!.position.forEach((v, i) => expect(v).toBeCloseTo(position[i]!, 6));
    expect(record.lastDirection).toBe(label);
    expect(record.lastAzimuth === null).toBe(label === null);
  });

  it('silences a voice whose player is missing from the frame', async () => {
    const t = await connected();
    t.session.updateWorld([at('me', 0), at('b', 20)]);
    await t.subscribe('b');
    t.session.updateWorld([at('me', 0)]);
    const record = t.session.remotes.get('b')!;
    expect(record.gain!.gain.value).toBe(0);
    expect(t.ctx.panners[0]!.position).toEqual([0, 0, -12]);
    expect(record.lastDistM).toBeNull();
    expect(record.lastDirection).toBeNull();
    expect(t.session.getNearbyPlayers()).toEqual([]);
  });

  it('recomputes at once on volume and panning changes, with a status for each toggle', async () => {
    const t = await connected();
    t.session.updateWorld([at('me', 0), at('b', 0, 20)]);
    await t.subscribe('b');
    const record = t.session.remotes.get('b')!;
    t.session.setPlayerVolume('b', 2);
    expect(t.session.getPlayerVolume('b')).toBe(1.5);
    expect(record.gain!.gain.value).toBeCloseTo(0.776, 3);
    t.session.setPlayerVolume('b', -1);
    expect(record.gain!.gain.value).toBe(0);
    t.session.setSpatial3d(false);
    expect(t.ctx.panners[0]!.position).toEqual([0, 0, -2]);
    t.session.setSpatial3d(true);
    expect(t.ctx.panners[0]!.position[0]).toBeCloseTo(3, 6);
    expect(t.statuses.slice(-2)).toEqual([
      '3D pan OFF · falloff only 0–100m (centered)',
      '3D pan ON · falloff 0–100m · facing from movement',
    ]);
  });

  it('keeps one record per participant: a newer track replaces it, only its own end removes it', async () => {
    const t = await connected();
    t.session.updateWorld([at('me', 0), at('b', 20)]);
    const first = await t.subscribe('b');
    const second = await t.subscribe('b');
    expect(t.session.remotes.get('b')!.track).toBe(second);
    expect(first.detached).toHaveLength(1);
    expect(document.querySelectorAll('audio')).toHaveLength(1);
    t.unsubscribe('b', first);
    expect(t.session.remotes.get('b')!.track).toBe(second);
    t.unsubscribe('b', second);
    expect(t.session.remotes.has('b')).toBe(false);
    expect(document.querySelectorAll('audio')).toHaveLength(0);
  });

  it('leaves no record when the track is unsubscribed while its element starts to play', async () => {
    const t = await connected();
    t.session.updateWorld([at('me', 0), at('b', 20)]);
    const track = new FakeRemoteTrack();
    track.autoPlay = false;
    await t.subscribe('b', track);
    t.unsubscribe('b', track);
    track.resolvePlay();
    await flush();
    expect(t.session.remotes.has('b')).toBe(false);
    expect(track.detached).toHaveLength(1);
    expect(document.querySelectorAll('audio')).toHaveLength(0);
  });

  it('leaves no record when the session disconnects while an element starts to play', async () => {
    const t = await connected();
    const track = new FakeRemoteTrack();
    track.autoPlay = false;
    await t.subscribe('b', track);
    await t.session.disconnect();
    track.resolvePlay();
    await flush();
    expect(t.session.remotes.size).toBe(0);
    expect(document.querySelectorAll('audio')).toHaveLength(0);
  });

  it('ignores tracks subscribed before there is an audio context', async () => {
    const t = fakeSession();
    const participant = t.room.join('b');
    t.room.emit(
      RoomEvent.TrackSubscribed,
      new FakeRemoteTrack(),
      participant.publish(),
      participant,
    );
    await flush();
    expect(t.session.remotes.size).toBe(0);
    expect(document.querySelectorAll('audio')).toHaveLength(0);
  });

  it('tears down on participant disconnect', async () => {
    const t = await connected();
    await t.subscribe('b');
    t.room.emit(RoomEvent.ParticipantDisconnected, t.room.remoteParticipants.get('b'));
    expect(t.session.remotes.size).toBe(0);
  });
});

describe('VoiceSession nearby list', () => {
  it('sorts by distance, keeps frame order for ties, puts unknown distances last', async () => {
    const t = await connected(['far', 'tie1', 'tie2', 'near']);
    t.session.updateWorld([
      at('far', 80, 0, 'Far'),
      at('tie1', 30),
      at('me', 0),
      at('tie2', 0, 30),
      at('near', 5),
    ]);
    await t.subscribe('near');
    t.session.setPlayerVolume('tie2', 0.5);
    expect(
      t.session.getNearbyPlayers().map((p) => [p.steamId, p.name, p.volume, p.hasAudio]),
    ).toEqual([
      ['near', null, 1, true],
      ['tie1', null, 1, false],
      ['tie2', null, 0.5, false],
      ['far', 'Far', 1, false],
    ]);
    // A member without a position in the frame has no distance and goes last.
    (t.session.positions as Map<string, WorldPosition>).delete('tie1');
    expect(t.session.getNearbyPlayers().map((p) => [p.steamId, p.distM === null])).toEqual([
      ['near', false],
      ['tie2', false],
      ['far', false],
      ['tie1', true],
    ]);
  });
});

describe('VoiceSession player names', () => {
  type Step = ['room', string] | ['frame', string?];
  it.each<[string, Step[], string | null]>([
    [
      'the frame’s name over the room’s',
      [
        ['room', 'Room Name'],
        ['frame', 'Frame Name'],
      ],
      'Frame Name',
    ],
    [
      'the room’s name before any frame names the player',
      [['room', 'Room Name'], ['frame']],
      'Room Name',
    ],
    [
      'a later frame’s name in place of the room’s',
      [['room', 'Room Name'], ['frame'], ['frame', 'Frame Name']],
      'Frame Name',
    ],
    [
      'the frame’s name kept when the room later names the player otherwise',
      [['frame', 'Frame Name'], ['room', 'Room Name'], ['frame']],
      'Frame Name',
    ],
    [
      'the frame’s name kept over a room name turning the text around',
      [['frame', 'Aldric'], ['room', '\u202Ecirdl\u200BA'], ['frame']],
      'Aldric',
    ],
    [
      'a room name in its shown form',
      [['room', ' \u200BＲｏｏｍ\u2066 Name '], ['frame']],
      'Room Name',
    ],
    [
      'no name while neither gives a visible one',
      [
        ['room', '\u200B'],
        ['frame', '\u3164'],
      ],
      null,
    ],
  ])('shows %s', async (_what, steps, shown) => {
    const t = await connected([]);
    for (const [source, name] of steps) {
      if (source === 'room') t.room.emit(RoomEvent.ParticipantConnected, t.room.join('b', name));
      else t.session.updateWorld([at('me', 0), at('b', 5, 0, name)]);
    }
    expect(t.session.getNearbyPlayers().map((p) => p.name)).toEqual([shown]);
  });

  it('tells apart players whose names read alike, in the nearby list and the level read-out', async () => {
    const [a, b, c] = ['76561198000001234', '76561198000005678', '76561198000009999'];
    const t = await connected([a, b, c]);
    // The spoofers' rooms try to take the real name, their frames spell it invisibly.
    for (const id of [b, c]) t.room.remoteParticipants.get(id)!.name = 'Aldric';
    t.session.updateWorld([
      at('me', 0),
      at(a, 5, 0, 'Aldric'),
      at(b, 6, 0, 'Al\u200Bdric'),
      at(c, 7, 0, '\u202Ecirdl\u200BA'),
    ]);
    await t.subscribe(a);
    await t.subscribe(b);
    const rows = ['Aldric (…1234)', 'Aldric (…5678)', 'cirdlA'];
    expect(t.session.getNearbyPlayers().map((p) => p.name)).toEqual(rows);
    expect(t.session.getRemoteLevels().map((l) => l.name)).toEqual(rows.slice(0, 2));
    // The stored names stay as given; only the lists add the marks.
    expect(t.session.names.get(b)).toBe('Aldric');
  });
});

describe('VoiceSession volumes', () => {
  it('clamps the master volume and stores it before connecting', async () => {
    const t = fakeSession();
    t.session.setMasterVolume(3);
    expect(t.session.masterVolume).toBe(1.5);
    await t.session.connect('ws://lk', 'tok', 'me', { masterVolume: 0.7 });
    t.session.setMasterVolume(-2);
    expect(t.ctx.gains[0]!.gain.value).toBe(0);
  });

  it('limits the master volume by its own range, not by the player volumes’', async () => {
    const t = fakeSession();
    t.session.setMasterVolume(MASTER_VOLUME_MAX + 1);
    expect(t.session.masterVolume).toBe(MASTER_VOLUME_MAX);
    t.session.setPlayerVolume('b', PLAYER_VOLUME_MAX + 1);
    expect(t.session.getPlayerVolume('b')).toBe(PLAYER_VOLUME_MAX);
  });
});
