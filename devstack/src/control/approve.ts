import type { App } from '../app.js';
import { HttpError } from '../http/errors.js';
import type { Account } from '../store/accounts.js';
import { parsePlayerName } from './parse.js';

const refusals = {
  unknown: [404, 'unknown code'],
  expired: [410, 'code expired'],
  'already-approved': [409, 'code already approved'],
} as const;

/**
 * Signs the player name in (creating the account the first time) and approves the code for
 * it; the waiting client's next poll then receives its token.
 */
export function approveCode(app: App, userCode: string, personaName: string): Account {
  const name = parsePlayerName(personaName);
  const now = app.clock.nowMs();
  // Refuse before creating an account, so a bad code leaves nothing behind.
  const status = app.codes.status(userCode, now);
  if (status !== 'pending') {
    const [httpStatus, message] = refusals[status];
    throw new HttpError(httpStatus, message);
  }
  const account = app.accounts.findOrCreate(name, now);
  app.codes.approve(userCode, account.steam_id, now);
  return account;
}
