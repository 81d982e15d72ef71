import type { IncomingMessage } from 'node:http';
import { HttpError } from '../http/errors.js';

function isLoopback(address: string | undefined): boolean {
  if (!address) return false;
  const v4 = address.startsWith('::ffff:') ? address.slice(7) : address;
  return v4.startsWith('127.') || address === '::1';
}

/**
 * The control API moves players and approves logins without a password: it answers only
 * to this machine, and not to pages of other sites open in a local browser.
 */
export function requireLocalCaller(req: IncomingMessage, ownOrigins: readonly string[]): void {
  if (!isLoopback(req.socket.remoteAddress))
    throw new HttpError(403, 'control API is loopback-only');
  const origin = req.headers.origin;
  if (origin !== undefined && !ownOrigins.includes(origin)) {
    throw new HttpError(403, 'control API refuses cross-site requests');
  }
}
