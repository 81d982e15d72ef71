import type { IncomingMessage } from 'node:http';
import { HttpError } from '../http/errors.js';

function isLoopback(address: string | undefined): boolean {
  if (!address) return false;
  const v4 = address.startsWith('::ffff:') ? address.slice(7) : address;
  return v4.startsWith('127.') || address === '::1';
}

/**
 * The control API moves players and approves logins without a password: it answers only
 * to this machine, addressed by a loopback name (a rebound foreign name is refused even when
 * the server answers to more names), and not to pages of other sites open in a local browser.
 */
export function requireLocalCaller(
  req: IncomingMessage,
  ownOrigins: readonly string[],
  loopbackHosts: ReadonlySet<string>,
): void {
  if (!isLoopback(req.socket.remoteAddress))
    throw new HttpError(403, 'control API is loopback-only');
  if (!loopbackHosts.has(req.headers.host?.toLowerCase() ?? '')) {
    throw new HttpError(421, 'control API answers only to loopback host names');
  }
  const origin = req.headers.origin;
  if (origin !== undefined && !ownOrigins.includes(origin)) {
    throw new HttpError(403, 'control API refuses cross-site requests');
  }
}
