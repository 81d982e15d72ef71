import type { App } from '../app.js';

/**
 * Once an account's token is revoked, nothing it opened may keep running: its world streams
 * end, and its participant leaves the voice room so no voice keeps playing there. (A room has
 * one participant per account, so this ends the account's voice on every device.)
 */
export async function endSessions(app: App, steamId: string): Promise<void> {
  app.hub.closeFor(steamId);
  await app.voiceRoom.removeParticipant(steamId);
}
