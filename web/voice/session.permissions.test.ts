// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import type { WorldPlayer } from '../services/world';
import { fakeSession } from './test-support/fakeSession';

const at = (steam_id: string, xMetres: number): WorldPlayer => ({
  steam_id,
  position: { x: xMetres * 100, y: 0, z: 0 },
});

describe('VoiceSession microphone permissions', () => {
  it('allows nobody before publishing, then exactly the interest set as it changes', async () => {
    const t = fakeSession();
    const local = t.room.localParticipant;
    const order: string[] = [];
    local.setTrackSubscriptionPermissions.mockImplementation(() => void order.push('permit'));
    local.publishTrack.mockImplementation(async () => (order.push('publish'), {}));
    await t.session.connect('ws://lk', 'tok', 'me');
    expect(order).toEqual(['permit', 'publish']);
    expect(local.setTrackSubscriptionPermissions).toHaveBeenLastCalledWith(false, []);

    const allowed = () =>
      local.setTrackSubscriptionPermissions.mock.calls.map(([all, perms]) => [
        all,
        (perms ?? []).map((p) => p.participantIdentity),
      ]);
    // the same hysteresis as the subscriptions: in at 110 m, out beyond 125 m
    for (const [b, c] of [
      [118, 300],
      [109, 300],
      [124, 300],
      [124, 50],
      [125.5, 50],
    ]) {
      t.session.updateWorld([at('me', 0), at('b', b!), at('c', c!)]);
    }
    t.session.updateWorld([at('b', 1), at('c', 1)]); // no own position: nobody
    expect(allowed()).toEqual([
      [false, []],
      [false, ['b']],
      [false, ['b', 'c']],
      [false, ['c']],
      [false, []],
    ]);
  });
});
