/**
 * Player names as they may be shown: one spelling per look, so that a name made of invisible or
 * direction-turning characters cannot pass for another player's.
 *
 * The client (web/services/playerName.ts) and the dev backend (devstack/src/store/playerName.ts)
 * keep identical copies of this file: the backend takes names by the same rules the client shows
 * them by.
 */

/** Line breaks and tabs, which are whitespace of the name rather than something to drop. */
const CONTROL_SPACE = /[\t\n\v\f\r\u0085]/gu;

/**
 * What shows nothing or turns the text around: default-ignorable code points (zero-width
 * characters and joiners, bidi marks, embeddings, overrides and isolates, the Arabic letter mark,
 * soft hyphen, combining grapheme joiner, variation selectors, tag characters, Hangul fillers,
 * the Mongolian vowel separator), every other format and control character, and the blank Braille
 * pattern.
 */
const INVISIBLE = /[\p{Default_Ignorable_Code_Point}\p{Cf}\p{Cc}\u2800]/gu;

/**
 * The name in its shown form: compatibility-normalised (NFKC, so fullwidth letters are plain
 * ones), invisible and direction characters removed, whitespace runs as one space, trimmed.
 * '' when nothing visible is left.
 */
export function normaliseName(raw: string | null | undefined): string {
  if (!raw) return '';
  // Normalised again after the removal: taking out a zero-width character can bring a letter
  // and its combining mark together, which NFKC then composes.
  return raw
    .normalize('NFKC')
    .replace(CONTROL_SPACE, ' ')
    .replace(INVISIBLE, '')
    .normalize('NFKC')
    .replace(/\s+/gu, ' ')
    .trim();
}

/** Two names are the same name when their shown forms differ at most in case. */
export function nameKey(raw: string | null | undefined): string {
  return normaliseName(raw).toLowerCase();
}
