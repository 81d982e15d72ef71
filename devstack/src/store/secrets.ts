import crypto from 'node:crypto';

/** A fresh bearer secret: 32 random bytes, URL-safe. */
export function newSecret(): string {
  return crypto.randomBytes(32).toString('base64url');
}

/** Secrets are kept only as this digest, so a copied database lets nobody sign in. */
export function hashSecret(secret: string): string {
  return crypto.createHash('sha256').update(secret, 'utf8').digest('hex');
}

// No 0/O, 1/I/L: the code is read off one screen and typed into another.
const userCodeAlphabet = 'ABCDEFGHJKMNPQRSTUVWXYZ23456789';

/** A user code like "K7TQ-MX2P". */
export function newUserCode(): string {
  const bytes = crypto.randomBytes(8);
  const chars = Array.from(bytes, (b) => userCodeAlphabet[b % userCodeAlphabet.length]);
  return `${chars.slice(0, 4).join('')}-${chars.slice(4).join('')}`;
}

/** Accepts "k7tq mx2p", "K7TQMX2P" and the like. */
export function normaliseUserCode(text: string): string {
  const compact = text.toUpperCase().replace(/[^A-Z0-9]/g, '');
  return compact.length === 8 ? `${compact.slice(0, 4)}-${compact.slice(4)}` : compact;
}
