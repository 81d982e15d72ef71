// @vitest-environment jsdom
import { RoomEvent } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import type { WorldPlayer } from '../services/world';
import { fakeSession } from './test-support/fakeSession';

const at = (steam_id: string, xMetres: number): WorldPlayer => ({
  steam_id,
  position: { x: xMetres * 100, y: 0, z: 0 },
});

describe('VoiceSession presence', () => {
  it('counts who hears the local player from the frames and the room, with every change', async () => {
    const t = fakeSession();
    t.room.join('b').publish();
    t.room.join('c').publish();
    await t.session.connect('ws://lk', 'tok', 'me');
    const hearers = () => t.session.state.getSnapshot().hearers;
    // "x" stands beside the local player but is not in the voice room.
    t.session.updateWorld([at('me', 0), at('b', 20), at('c', 150), at('x', 5)]);
    expect(hearers()).toBe(1);
    t.session.updateWorld([at('me', 0), at('b', 20), at('c', 99), at('x', 5)]);
    expect(hearers()).toBe(2);
    const leaving = t.room.remoteParticipants.get('b');
    t.room.remoteParticipants.delete('b');
    t.room.emit(RoomEvent.ParticipantDisconnected, leaving);
    expect(hearers()).toBe(1);
    t.session.updateWorld([at('b', 20), at('c', 99)]);
    expect(hearers()).toBe(0);
  });

  it('shows the microphone open as the published track follows the talk gate', async () => {
    const t = fakeSession();
    await t.session.connect('ws://lk', 'tok', 'me');
    const micOpen = () => t.session.state.getSnapshot().micOpen;
    expect(micOpen()).toBe(false);
    await t.session.setTalking(true);
    expect(micOpen()).toBe(true);
    await t.session.setTalking(false);
    expect(micOpen()).toBe(false);
  });
});
