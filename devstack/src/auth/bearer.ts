import type { IncomingMessage } from 'node:http';
import type { App } from '../app.js';
import { HttpError } from '../http/errors.js';
import type { Account } from '../store/accounts.js';

const challenge = { 'WWW-Authenticate': 'Bearer' };

/** The account behind the request's bearer token, or a 401. */
export function requireAccount(app: App, req: IncomingMessage): Account {
  const header = req.headers.authorization ?? '';
  const match = /^Bearer +(\S+)\s*$/i.exec(header);
  if (!match) throw new HttpError(401, 'missing bearer token', challenge);
  const steamId = app.tokens.resolve(match[1]);
  const account = steamId === undefined ? undefined : app.accounts.get(steamId);
  if (!account) throw new HttpError(401, 'invalid or expired token', challenge);
  return account;
}
