import assert from 'node:assert/strict';
import { after, describe, it } from 'node:test';
import {
  AudioSource,
  LocalAudioTrack,
  LocalVideoTrack,
  Room,
  RoomEvent,
  TrackPublishOptions,
  TrackSource,
  VideoSource,
  dispose,
  type LocalTrack,
} from '@livekit/rtc-node';
import { AccessToken } from 'livekit-server-sdk';
import { call, signIn } from './helpers/http.js';
import { joinAsListener } from './helpers/listener.js';
import { roomAdmin } from './helpers/roomAdmin.js';

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/** A signed-in player's voice token, exactly as the backend hands it out. */
async function voiceTokenOf(name: string) {
  const { token, user } = await signIn(name);
  const voice = await call('POST', '/voice/token', { token });
  assert.equal(voice.status, 200);
  return {
    identity: user.steam_id,
    url: String(voice.body.url),
    room: String(voice.body.room),
    token: String(voice.body.token),
  };
}

/** A token with every publishing right, as a careless backend would issue it. */
function permissiveToken(identity: string, room: string): Promise<string> {
  const token = new AccessToken('devkey', 'secret', { identity, ttl: 600 });
  token.addGrant({ roomJoin: true, room, canPublish: true, canSubscribe: true });
  return token.toJwt();
}

function options(source: TrackSource): TrackPublishOptions {
  const o = new TrackPublishOptions();
  o.source = source;
  return o;
}

/** Publishes and answers whether the call came back as accepted within `ms`. */
async function tryPublish(room: Room, track: LocalTrack, source: TrackSource, ms = 5000) {
  const attempt = room
    .localParticipant!.publishTrack(track, options(source))
    .then(() => true)
    .catch(() => false);
  return Promise.race([attempt, sleep(ms).then(() => false)]);
}

/** The sources the voice server lists as published by one identity. */
async function publishedSources(url: string, room: string, identity: string) {
  const participants = await roomAdmin(url).listParticipants(room);
  const info = participants.find((p) => p.identity === identity);
  return (info?.tracks ?? []).map((t) => t.source).sort();
}

const rooms: Room[] = [];
async function join(url: string, token: string): Promise<Room> {
  const room = await joinAsListener(url, token);
  rooms.push(room);
  return room;
}

describe('the voice server holds a player to their token', () => {
  after(async () => {
    for (const room of rooms) await room.disconnect().catch(() => undefined);
    await dispose();
  });

  it('accepts the microphone and refuses a camera and a screen share with its audio', async () => {
    const hostile = await voiceTokenOf('Grant Gunnar');
    const room = await join(hostile.url, hostile.token);
    const audio = () => LocalAudioTrack.createAudioTrack('a', new AudioSource(48_000, 1));
    const video = () => LocalVideoTrack.createVideoTrack('v', new VideoSource(16, 16));

    assert.equal(await tryPublish(room, audio(), TrackSource.SOURCE_MICROPHONE), true);
    const refused = [
      ['camera', video(), TrackSource.SOURCE_CAMERA],
      ['screen share', video(), TrackSource.SOURCE_SCREENSHARE],
      ['screen share audio', audio(), TrackSource.SOURCE_SCREENSHARE_AUDIO],
    ] as const;
    for (const [what, track, source] of refused) {
      assert.equal(await tryPublish(room, track, source), false, `${what} must be refused`);
    }
    // The server's own view: one track, the microphone (source 2 in its numbering).
    assert.deepEqual(await publishedSources(hostile.url, hostile.room, hostile.identity), [2]);
  });

  it('drops data messages from a player, while one with the right gets through', async () => {
    const hostile = await voiceTokenOf('Grant Gisela');
    const observer = await voiceTokenOf('Grant Odo');
    const watcher = await join(observer.url, observer.token);
    const received: string[] = [];
    watcher.on(RoomEvent.DataReceived, (payload) => received.push(Buffer.from(payload).toString()));

    const sender = await join(hostile.url, hostile.token);
    const control = await join(
      hostile.url,
      await permissiveToken(`${hostile.identity}-control`, hostile.room),
    );
    for (let i = 0; i < 5; i++) {
      await sender
        .localParticipant!.publishData(Buffer.from('garbage'), { reliable: true })
        .catch(() => undefined);
      await control.localParticipant!.publishData(Buffer.from('control'), { reliable: true });
      await sleep(200);
    }
    for (let i = 0; i < 50 && !received.includes('control'); i++) await sleep(100);
    assert.ok(received.includes('control'), 'the watcher receives data that is allowed');
    assert.ok(!received.includes('garbage'), 'a voice token sends no data');
  });
});
