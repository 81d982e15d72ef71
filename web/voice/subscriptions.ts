import { Track, type RemoteParticipant } from 'livekit-client';

/** What subscription choices read of a publication. */
export interface VoicePublication {
  kind: Track.Kind | string;
  source: Track.Source | string;
  isSubscribed: boolean;
  setSubscribed(on: boolean): void;
}

/** What subscription choices read of a participant. */
export interface VoiceParticipant {
  identity: string;
  audioTrackPublications: ReadonlyMap<string, VoicePublication>;
}

/**
 * A player's voice: their first microphone audio publication. Nothing else a participant
 * publishes is ever received — a modified client may publish any number of tracks, and each one
 * received costs a negotiation, a decoder and a place in the mix.
 */
export function voicePublicationOf(participant: VoiceParticipant): VoicePublication | undefined {
  for (const publication of participant.audioTrackPublications.values()) {
    if (isAudio(publication) && publication.source === Track.Source.Microphone) return publication;
  }
  return undefined;
}

/** True when `publication` is the one voice of `participant` this client may receive. */
export function isVoiceOf(publication: unknown, participant: VoiceParticipant): boolean {
  return publication !== undefined && voicePublicationOf(participant) === publication;
}

/**
 * Aligns the room's audio subscriptions with the interest set: each member's voice on, everything
 * else off. Publications that already agree are left alone, so a call per frame costs nothing.
 */
export function syncAudioSubscriptions(
  participants: Iterable<RemoteParticipant | VoiceParticipant>,
  members: ReadonlySet<string>,
): void {
  for (const participant of participants as Iterable<VoiceParticipant>) {
    const voice = members.has(participant.identity) ? voicePublicationOf(participant) : undefined;
    for (const publication of participant.audioTrackPublications.values()) {
      const wanted = publication === voice;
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
