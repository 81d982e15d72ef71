import { RoomEvent } from 'livekit-client';
import type { WorldPlayer } from '../../services/world';
import { FakeRemoteTrack } from './fakeRoom';
import { fakeSession, flush } from './fakeSession';

/** A world entry `xMetres` ahead and `zMetres` to the side of the origin. */
export const at = (steam_id: string, xMetres: number, zMetres = 0, name?: string): WorldPlayer => ({
  steam_id,
  position: { x: xMetres * 100, y: 0, z: zMetres * 100 },
  ...(name === undefined ? {} : { name }),
});

/** A connected session (local id "me") with room participants that publish audio. */
export async function connected(
  identities: string[] = ['b'],
  options = {},
  beforeConnect: (t: ReturnType<typeof fakeSession>) => void = () => undefined,
) {
  const t = fakeSession();
  const publications = new Map(identities.map((id) => [id, t.room.join(id).publish()]));
  beforeConnect(t);
  await t.session.connect('ws://lk', 'tok', 'me', options);
  /** Delivers a subscribed track as the room would, and waits for the record. */
  const subscribe = async (identity: string, track = new FakeRemoteTrack()) => {
    const participant = t.room.remoteParticipants.get(identity);
    t.room.emit(RoomEvent.TrackSubscribed, track, publications.get(identity), participant);
    await flush();
    return track;
  };
  const unsubscribe = (identity: string, track: FakeRemoteTrack) =>
    t.room.emit(
      RoomEvent.TrackUnsubscribed,
      track,
      publications.get(identity),
      t.room.remoteParticipants.get(identity),
    );
  return { ...t, publications, subscribe, unsubscribe };
}
