import { RoomServiceClient, ServerError } from 'livekit-server-sdk';
import type { DevConfig } from '../config.js';

/** Removes players from the voice room; the backend's side of ending a session. */
export interface VoiceRoomAdmin {
  /** Resolves once the participant is gone (or was never there); never rejects. */
  removeParticipant(identity: string): Promise<void>;
}

function isNotFound(err: unknown): boolean {
  return err instanceof ServerError && (err.status === 404 || err.code === 'not_found');
}

/** The signal URL (ws/wss) names the same server as the HTTP API (http/https). */
export function apiUrlOf(livekitUrl: string): string {
  return livekitUrl.replace(/^ws(s?):\/\//i, 'http$1://');
}

export function liveKitRoomAdmin(config: DevConfig): VoiceRoomAdmin {
  const client = new RoomServiceClient(
    apiUrlOf(config.livekitUrl),
    config.livekitApiKey,
    config.livekitApiSecret,
    // A stalled voice server must not hold up the revocation that asked for this.
    { requestTimeout: 5 },
  );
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
