import type { IncomingMessage } from 'node:http';
import { HttpError } from './errors.js';

/** "127.0.0.1:8080", "localhost:8080", "[::1]:8080" (and the bare names on port 80). */
export function loopbackHostNames(port: number): string[] {
  const names = ['127.0.0.1', 'localhost', '[::1]'];
  return names.flatMap((name) => (port === 80 ? [name, `${name}:80`] : [`${name}:${port}`]));
}

/** The host part ("name:port") of a base URL, lower case; undefined for anything unusable. */
export function hostOfUrl(url: string): string | undefined {
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'http:' || parsed.protocol === 'https:'
      ? parsed.host.toLowerCase()
      : undefined;
  } catch {
    return undefined;
  }
}

/**
 * A page of some other site can point its own name at 127.0.0.1 (DNS rebinding) and then read
 * this server as if it were its own origin; the Host header still carries the foreign name, so
 * only requests addressed to one of our names are answered.
 */
export function requireAllowedHost(req: IncomingMessage, allowed: ReadonlySet<string>): void {
  const host = req.headers.host;
  if (host === undefined || host === '') throw new HttpError(400, 'missing Host header');
  if (!allowed.has(host.toLowerCase())) {
    throw new HttpError(421, 'this server does not answer to that host name');
  }
}

/**
 * Form posts that change state must come from our own pages: a browser names the page's origin
 * in Origin, and a foreign one is refused. Clients that are not browsers send none.
 */
export function requireOwnOrigin(req: IncomingMessage, ownOrigins: readonly string[]): void {
  const origin = req.headers.origin;
  if (origin === undefined) return;
  const own = new Set(ownOrigins.map((o) => o.toLowerCase()));
  const host = req.headers.host?.toLowerCase();
  if (host !== undefined) own.add(`http://${host}`);
  if (!own.has(origin.toLowerCase())) {
    throw new HttpError(403, 'cross-site form posts are refused');
  }
}
