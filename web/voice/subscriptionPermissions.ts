import type { ParticipantTrackPermission } from 'livekit-client';

/** The part of the local participant that decides who may receive its tracks. */
export interface PermissionTarget {
  setTrackSubscriptionPermissions(
    allParticipantsAllowed: boolean,
    participantTrackPermissions?: ParticipantTrackPermission[],
  ): void;
}

/**
 * Who may subscribe to this client's microphone: exactly the players in its own interest set.
 * The voice server enforces it, so a client that asks for the track from far away gets nothing,
 * whatever it runs. The server is told only when the set changes.
 */
export class SubscriptionPermissions {
  private sent: ReadonlySet<string> | null = null;

  constructor(private readonly target: () => PermissionTarget) {}

  /** Allows `members` and nobody else, unless that is what the server was last told. */
  apply(members: ReadonlySet<string>): void {
    if (this.sent !== null && sameMembers(this.sent, members)) return;
    this.send(members);
  }

  /** Tells the server even when nothing changed (right after joining, before publishing). */
  send(members: ReadonlySet<string>): void {
    this.sent = new Set(members);
    const allowed = [...members].map((participantIdentity) => ({
      participantIdentity,
      allowAll: true,
    }));
    this.target().setTrackSubscriptionPermissions(false, allowed);
  }
}

function sameMembers(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const id of a) if (!b.has(id)) return false;
  return true;
}
