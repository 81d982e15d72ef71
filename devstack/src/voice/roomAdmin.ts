import { RoomServiceClient, ServerError, type ParticipantInfo } from 'livekit-server-sdk';
import type { DevConfig } from '../config.js';

/** Removes players from the voice room; the backend's side of ending a session. */
export interface VoiceRoomAdmin {
  /** Resolves once the participant is gone (or was never there); never rejects. */
  removeParticipant(identity: string): Promise<void>;
}

/** Who the voice server itself lists in the room. */
export interface VoiceRoomRoster {
  /** Rejects when the server does not answer. */
  participants(): Promise<ParticipantInfo[]>;
}

function isNotFound(err: unknown): boolean {
  return err instanceof ServerError && (err.status === 404 || err.code === 'not_found');
}

/** The signal URL (ws/wss) names the same server as the HTTP API (http/https). */
export function apiUrlOf(livekitUrl: string): string {
  return livekitUrl.replace(/^ws(s?):\/\//i, 'http$1://');
}

// A stalled voice server must not hold up whoever asked (a revocation, a supervision round).
function roomService(config: DevConfig): RoomServiceClient {
  return new RoomServiceClient(
    apiUrlOf(config.livekitUrl),
    config.livekitApiKey,
    config.livekitApiSecret,
    { requestTimeout: 5 },
  );
}

export function liveKitRoomAdmin(config: DevConfig): VoiceRoomAdmin {
  const client = roomService(config);
  return {
    async removeParticipant(identity) {
      try {
        await client.removeParticipant(config.room, identity);
      } catch (err) {
        if (isNotFound(err)) return;
        // The tokens are revoked regardless; what is left is a voice that ends with its token.
        console.warn(`could not remove ${identity} from the voice room: ${(err as Error).message}`);
      }
    },
  };
}

export function liveKitRoomRoster(config: DevConfig): VoiceRoomRoster {
  const client = roomService(config);
  return {
    async participants() {
      try {
        return await client.listParticipants(config.room);
      } catch (err) {
        // No room yet (nobody joined since the server started) is an empty room.
        if (isNotFound(err)) return [];
        throw err;
      }
    },
  };
}
