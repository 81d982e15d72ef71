import {
  DisconnectReason,
  RoomEvent,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
  type Room,
  type TrackPublication,
} from 'livekit-client';
import type { RemoteMix } from './remoteMix';
import { STATUS_DISCONNECTED } from './statusText';
import { isAudio } from './subscriptions';
import type { VoiceLinkEvent } from './voiceTypes';

/** What the room's events reach besides remote mixing. */
export interface RoomEventSink {
  report(text: string): void;
  /** True once the session itself is letting go of the room. */
  releasing(): boolean;
  /** A change of the room that the session did not start. */
  link(event: VoiceLinkEvent): void;
}

/**
 * The room lifecycle seen from the session: subscriptions and participants go to remote mixing,
 * losing and regaining the room to the owner. Registered before joining, so no event is missed;
 * never removed (a session serves one connection).
 */
export function registerRoomEvents(room: Room, mix: RemoteMix, sink: RoomEventSink): void {
  room
    .on(RoomEvent.TrackSubscribed, (track: RemoteTrack, _p: TrackPublication, participant) => {
      if (isAudio(track)) void mix.attach(participant.identity, track);
    })
    .on(RoomEvent.TrackUnsubscribed, (track: RemoteTrack, _p: TrackPublication, participant) => {
      if (isAudio(track)) mix.teardown(participant.identity);
    })
    .on(RoomEvent.TrackPublished, (publication: RemoteTrackPublication, participant) =>
      mix.trackPublished(publication, participant),
    )
    .on(RoomEvent.ParticipantConnected, (participant: RemoteParticipant) =>
      mix.participantConnected(participant),
    )
    .on(RoomEvent.ParticipantDisconnected, (participant: RemoteParticipant) =>
      mix.teardown(participant.identity),
    )
    .on(RoomEvent.Disconnected, (reason?: DisconnectReason) => {
      sink.report(STATUS_DISCONNECTED);
      if (!sink.releasing()) sink.link({ kind: 'dropped', reason: disconnectReasonName(reason) });
    })
    .on(RoomEvent.Reconnecting, () => reconnecting(sink))
    .on(RoomEvent.SignalReconnecting, () => reconnecting(sink))
    .on(RoomEvent.Reconnected, () => {
      if (sink.releasing()) return;
      // A full rejoin brings new participant objects; ask again for whoever is in range.
      mix.syncSubscriptions();
      sink.link({ kind: 'reconnected' });
    });
}

function reconnecting(sink: RoomEventSink): void {
  if (!sink.releasing()) sink.link({ kind: 'reconnecting' });
}

function disconnectReasonName(reason: DisconnectReason | undefined): string {
  return reason === undefined ? 'UNKNOWN' : (DisconnectReason[reason] ?? String(reason));
}
