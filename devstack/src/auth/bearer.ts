import type { IncomingMessage } from 'node:http';
import type { App } from '../app.js';
import { HttpError } from '../http/errors.js';
import { requireWithinLimit } from '../http/rateLimit.js';
import type { Account } from '../store/accounts.js';

const challenge = { 'WWW-Authenticate': 'Bearer' };

export interface Session {
  account: Account;
  token: string;
}

/**
 * The account behind the request's bearer token, or a 401. Each use counts against the
 * caller's token-use limit (also a wrong token: guessing is limited too) and, when the token
 * is valid, starts its lifetime again.
 */
export function requireSession(app: App, req: IncomingMessage): Session {
  requireWithinLimit(app.limits.tokenUse, req);
  const header = req.headers.authorization ?? '';
  const match = /^Bearer +(\S+)\s*$/i.exec(header);
  if (!match) throw new HttpError(401, 'missing bearer token', challenge);
  const token = match[1];
  const found = app.tokens.use(token, app.clock.nowMs());
  if (found.kind === 'expired') {
    throw new HttpError(401, 'client token expired: please sign in again', challenge);
  }
  const account = found.kind === 'valid' ? app.accounts.get(found.steamId) : undefined;
  if (!account) throw new HttpError(401, 'invalid or revoked client token', challenge);
  return { account, token };
}

export function requireAccount(app: App, req: IncomingMessage): Account {
  return requireSession(app, req).account;
}
