import { Track, type RemoteParticipant } from 'livekit-client';

/**
 * Aligns the room's audio subscriptions with the interest set: members' audio on, everyone
 * else's off. Publications that already agree are left alone, so a call per frame costs nothing.
 */
export function syncAudioSubscriptions(
  participants: Iterable<RemoteParticipant>,
  members: ReadonlySet<string>,
): void {
  for (const participant of participants) {
    const wanted = members.has(participant.identity);
    for (const publication of participant.audioTrackPublications.values()) {
      if (publication.isSubscribed !== wanted) publication.setSubscribed(wanted);
    }
  }
}

/** True for publications and tracks carrying audio. */
export function isAudio(item: { kind: Track.Kind | string }): boolean {
  return item.kind === Track.Kind.Audio;
}

/** How many remote audio publications this client is subscribed to. */
export function countAudioSubscriptions(participants: Iterable<RemoteParticipant>): number {
  let count = 0;
  for (const participant of participants) {
    for (const publication of participant.audioTrackPublications.values()) {
      if (publication.isSubscribed) count++;
    }
  }
  return count;
}
