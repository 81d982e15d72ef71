import {
  ConnectionState,
  DisconnectReason,
  RoomEvent,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
  type Room,
  type TrackPublication,
} from 'livekit-client';
import { readMediaSample, restartIce } from './mediaStats';
import { MediaWatch } from './mediaWatch';
import type { RemoteMix } from './remoteMix';
import type { VoiceSessionDeps } from './sessionDeps';
import { STATUS_DISCONNECTED } from './statusText';
import { isAudio, isVoiceOf } from './subscriptions';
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
 * the room's handlers are never removed (a session serves one connection). Returns the function
 * that stops watching the page for the SDK's failed negotiations.
 */
export function registerRoomEvents(
  room: Room,
  mix: RemoteMix,
  sink: RoomEventSink,
  deps: VoiceSessionDeps,
): () => void {
  room
    .on(RoomEvent.TrackSubscribed, (track: RemoteTrack, publication, participant) => {
      // The SDK watches every received track for frame timing (reading the receiver's sources on
      // every animation frame) and bitrate; nothing here uses either, and with twenty voices that
      // watch alone took a sixth of a core from the page while the window was visible.
      track.stopMonitor();
      // Only a player's one voice is played; anything else that arrives is handed back.
      if (isAudio(track) && isVoiceOf(publication, participant)) {
        void mix.attach(participant.identity, track);
      } else {
        publication.setSubscribed(false);
      }
    })
    .on(RoomEvent.TrackUnsubscribed, (track: RemoteTrack, _p: TrackPublication, participant) => {
      if (isAudio(track)) mix.trackGone(participant.identity, track);
    })
    .on(RoomEvent.TrackPublished, (publication: RemoteTrackPublication, participant) =>
      mix.trackPublished(publication, participant),
    )
    // The voice that went may leave another microphone publication as the player's voice.
    .on(RoomEvent.TrackUnpublished, () => mix.syncSubscriptions())
    .on(RoomEvent.ParticipantConnected, (participant: RemoteParticipant) =>
      mix.participantConnected(participant),
    )
    .on(RoomEvent.ParticipantDisconnected, (participant: RemoteParticipant) =>
      mix.teardown(participant.identity),
    );
  watchLinkChanges(room, mix, sink);
  const stopRejections = watchNegotiationFailures(deps, sink);
  const media = watchMedia(room, mix, sink, deps);
  return () => {
    stopRejections();
    media.stop();
  };
}

/** Losing and regaining the room, told to the owner. */
function watchLinkChanges(room: Room, mix: RemoteMix, sink: RoomEventSink): void {
  /** The SDK is trying to resume the session it had, at the address it joined. */
  let resuming = false;
  room
    .on(RoomEvent.Disconnected, (reason?: DisconnectReason) => {
      sink.report(STATUS_DISCONNECTED);
      if (!sink.releasing()) sink.link({ kind: 'dropped', reason: disconnectReasonName(reason) });
    })
    .on(RoomEvent.Reconnecting, () => {
      if (!resuming) return reconnecting(sink);
      // The resume failed: the SDK would now join again at the same address with the token it
      // holds, and that address may be a voice server node that is gone. The owner releases
      // the room and joins with a fresh token, whose address reaches a node still alive.
      resuming = false;
      if (!sink.releasing()) sink.link({ kind: 'dropped', reason: 'RESUME_FAILED' });
    })
    .on(RoomEvent.SignalReconnecting, () => {
      resuming = true;
      reconnecting(sink);
    })
    .on(RoomEvent.Reconnected, () => {
      resuming = false;
      if (sink.releasing()) return;
      // A full rejoin brings new participant objects; ask again for whoever is in range.
      mix.syncSubscriptions();
      sink.link({ kind: 'reconnected' });
    });
}

/** Media liveness while the room counts as connected; see `MediaWatch`. */
function watchMedia(room: Room, mix: RemoteMix, sink: RoomEventSink, deps: VoiceSessionDeps) {
  const watch = new MediaWatch({
    startTimer: deps.startTimer,
    now: deps.now,
    read: async (at) =>
      room.state === ConnectionState.Connected
        ? readMediaSample(room, mix.remotes.values(), at)
        : null,
    restartIce: () => restartIce(room),
    link: (event) => {
      if (!sink.releasing()) sink.link(event);
    },
  });
  watch.start();
  return watch;
}

function reconnecting(sink: RoomEventSink): void {
  if (!sink.releasing()) sink.link({ kind: 'reconnecting' });
}

function disconnectReasonName(reason: DisconnectReason | undefined): string {
  return reason === undefined ? 'UNKNOWN' : (DisconnectReason[reason] ?? String(reason));
}

/**
 * The SDK renegotiates on its own when the server asks, and nobody awaits that; when it fails or
 * times out, the media connection is no longer what both ends think it is. That is a lost room:
 * the owner rejoins, as for any other drop, and the page never sees an uncaught error. Returns the
 * function that stops watching.
 */
function watchNegotiationFailures(deps: VoiceSessionDeps, sink: RoomEventSink): () => void {
  return deps.watchRejections((reason) => {
    if (!isNegotiationFailure(reason)) return false;
    if (!sink.releasing()) sink.link({ kind: 'dropped', reason: 'NEGOTIATION_FAILED' });
    return true;
  });
}

/** A negotiation of the media connection that failed or timed out (the SDK's NegotiationError). */
export function isNegotiationFailure(reason: unknown): boolean {
  return (
    typeof reason === 'object' &&
    reason !== null &&
    (reason as { name?: unknown }).name === 'NegotiationError'
  );
}
