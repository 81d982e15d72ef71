import { RoomServiceClient } from 'livekit-server-sdk';

/** The voice server's room API for the stack's LiveKit at `url` (ws or http), with the dev keys. */
export function roomAdmin(url: string): RoomServiceClient {
  return new RoomServiceClient(url.replace(/^ws/, 'http'), 'devkey', 'secret');
}
