// @vitest-environment jsdom
import { DisconnectReason, RoomEvent } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import type { VoiceLinkEvent } from './session';
import { fakeSession, flush } from './test-support/fakeSession';

async function connected() {
  const t = fakeSession();
  const events: VoiceLinkEvent[] = [];
  t.session.watchLink((event) => events.push(event));
  await t.session.connect('ws://lk', 'tok', 'me', {});
  return { ...t, events };
}

describe('VoiceSession room link', () => {
  it.each([
    [DisconnectReason.SERVER_SHUTDOWN, 'SERVER_SHUTDOWN'],
    [DisconnectReason.STATE_MISMATCH, 'STATE_MISMATCH'],
    [DisconnectReason.PARTICIPANT_REMOVED, 'PARTICIPANT_REMOVED'],
    [undefined, 'UNKNOWN'],
  ])('tells the owner of a drop it did not ask for (%s)', async (reason, name) => {
    const t = await connected();
    t.room.emit(RoomEvent.Disconnected, reason);
    expect(t.events).toEqual([{ kind: 'dropped', reason: name }]);
    expect(t.statuses.at(-1)).toBe('Voice disconnected');
  });

  it('says nothing of its own disconnect, nor of anything the room says afterwards', async () => {
    const t = await connected();
    await t.session.disconnect();
    t.room.emit(RoomEvent.Reconnecting);
    t.room.emit(RoomEvent.Disconnected, DisconnectReason.CLIENT_INITIATED);
    expect(t.events).toEqual([]);
  });

  it.each([
    ['a resume', [RoomEvent.SignalReconnecting]],
    ['a full rejoin', [RoomEvent.Reconnecting]],
  ])(
    'reports the SDK reconnecting by %s and, once back, asks again for the players in range',
    async (_way, events) => {
      const t = await connected();
      const near = t.room.join('near').publish();
      t.session.updateWorld([
        { steam_id: 'me', position: { x: 0, y: 0, z: 0 } },
        { steam_id: 'near', position: { x: 1000, y: 0, z: 0 } },
      ]);
      near.isSubscribed = false; // a full rejoin brings fresh publications
      for (const event of events) t.room.emit(event);
      t.room.emit(RoomEvent.Reconnected);
      expect(t.events.map((e) => e.kind)).toEqual(['reconnecting', 'reconnected']);
      expect(near.isSubscribed).toBe(true);
    },
  );

  it('takes a failed resume as a drop, so the owner joins with a fresh token and address', async () => {
    const t = await connected();
    t.room.emit(RoomEvent.SignalReconnecting);
    t.room.emit(RoomEvent.Reconnecting);
    expect(t.events).toEqual([
      { kind: 'reconnecting' },
      { kind: 'dropped', reason: 'RESUME_FAILED' },
    ]);
  });

  it('lets a later outage resume again after a resume that worked', async () => {
    const t = await connected();
    t.room.emit(RoomEvent.SignalReconnecting);
    t.room.emit(RoomEvent.Reconnected);
    t.room.emit(RoomEvent.Reconnecting);
    expect(t.events.map((e) => e.kind)).toEqual(['reconnecting', 'reconnected', 'reconnecting']);
  });

  it('closes the audio context once when two releases overlap', async () => {
    const t = await connected();
    await Promise.all([t.session.disconnect(), t.session.disconnect()]);
    await flush();
    expect(t.ctx.closeCalls).toBe(1);
    expect(t.session.audioCtx).toBeNull();
  });

  it('takes a failed negotiation the SDK started on its own as a drop, and nothing else', async () => {
    const t = await connected();
    const negotiation = Object.assign(new Error('negotiation timed out'), {
      name: 'NegotiationError',
    });
    expect(t.unhandled(new Error('something else'))).toBe(false);
    expect(t.unhandled('NegotiationError')).toBe(false);
    expect(t.events).toEqual([]);
    expect(t.unhandled(negotiation)).toBe(true);
    expect(t.events).toEqual([{ kind: 'dropped', reason: 'NEGOTIATION_FAILED' }]);

    await t.session.disconnect();
    expect(t.rejectionWatchers.size).toBe(0);
  });
});
