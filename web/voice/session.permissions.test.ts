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

describe('VoiceSession whisper at the voice server', () => {
  /** A connected session whose permission changes and track mutes go into one log. */
  async function whisperingSession(options = {}) {
    const t = fakeSession();
    const log: string[] = [];
    t.room.localParticipant.setTrackSubscriptionPermissions.mockImplementation((_all, perms) => {
      log.push(`allow ${(perms ?? []).map((p) => p.participantIdentity).join(',')}`);
    });
    await t.session.connect('ws://lk', 'tok', 'me', options);
    const track = t.tracks[0]!;
    // Like the SDK, a track already in the asked state is left as it is.
    const setMuted = async (muted: boolean) => {
      if (track.isMuted !== muted) log.push(muted ? 'mute' : 'unmute');
      track.isMuted = muted;
      return track;
    };
    track.mute.mockImplementation(() => setMuted(true));
    track.unmute.mockImplementation(() => setMuted(false));
    t.session.updateWorld([at('me', 0), at('near', 5), at('middle', 20), at('far', 60)]);
    log.length = 0;
    return { t, log, track };
  }

  it('narrows to the whisper range before unmuting, and mutes before widening again', async () => {
    const { t, log } = await whisperingSession();
    await t.session.whisper.setWhisperKey(true);
    await t.session.whisper.setWhisperKey(false);
    expect(log).toEqual(['allow near', 'unmute', 'mute', 'allow near,middle,far']);
  });

  it('a frame during a whisper moves only the whisper range; the normal key talks on after it', async () => {
    const { t, log } = await whisperingSession();
    await t.session.setPttHeld(true);
    await t.session.whisper.setWhisperOn(true);
    t.session.updateWorld([at('me', 0), at('near', 5), at('middle', 9), at('far', 60)]);
    await t.session.whisper.setWhisperOn(false);
    expect(log).toEqual([
      'unmute',
      'allow near',
      'allow near,middle',
      'mute',
      'allow near,middle,far',
      'unmute',
    ]);
  });

  it('a session joined with the toggle on never allows the wider set before the first whisper ends', async () => {
    const t = fakeSession();
    const allowed: string[][] = [];
    t.room.localParticipant.setTrackSubscriptionPermissions.mockImplementation((_all, perms) => {
      allowed.push((perms ?? []).map((p) => p.participantIdentity!));
    });
    await t.session.connect('ws://lk', 'tok', 'me', { whisper: true, whisperRangeM: 25 });
    t.session.updateWorld([at('me', 0), at('near', 24), at('far', 60)]);
    await t.session.setPttHeld(true);
    expect(allowed.flat()).not.toContain('far');
    expect(allowed.at(-1)).toEqual(['near']);
  });
});
