import { HttpError } from './errors.js';

/** Each "%" must start a valid escape, and the escapes must spell UTF-8. */
function decodes(text: string): boolean {
  try {
    decodeURIComponent(text.replace(/\+/g, ' '));
    return true;
  } catch {
    return false;
  }
}

/**
 * The request target as a URL. Only origin-form targets ("/path?query") are taken, so a
 * target like "//other/path" cannot turn its first segment into a host; a malformed escape
 * anywhere is the caller's mistake (400), found here once rather than in each handler.
 */
export function parseRequestTarget(target: string | undefined): URL {
  if (target === undefined || !target.startsWith('/')) {
    throw new HttpError(400, 'request target must be a path');
  }
  const queryAt = target.indexOf('?');
  const pathPart = queryAt < 0 ? target : target.slice(0, queryAt);
  const queryPart = queryAt < 0 ? '' : target.slice(queryAt + 1);
  if (!decodes(pathPart) || !queryPart.split('&').every(decodes)) {
    throw new HttpError(400, 'malformed percent escape in the request URL');
  }
  return new URL(`http://localhost${target}`);
}
