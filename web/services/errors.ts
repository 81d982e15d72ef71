/** The failure's own message when it carries a non-empty one, else the caller's fallback text. */
export function messageOf(error: unknown, fallback: string): string {
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return fallback;
}

/** The failure as an Error object: an error stays itself, anything else becomes its text. */
export function toError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}
