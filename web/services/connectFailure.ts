import type { ClientErrorCode } from './errors';

/** The notice above a failed "Voice verbinden". */
export type ConnectNotice = Extract<
  ClientErrorCode,
  'VOICE_CONNECT_NOTICE' | 'VOICE_MEDIA_UNREACHABLE'
>;

/**
 * The LiveKit SDK's words when the signal connection stood (token accepted, the offer and answer
 * exchanged) but no media path came up in time: every ICE candidate pair, over UDP and over TCP,
 * and a relay where the server offers one, went unanswered.
 */
const NO_MEDIA_PATH = /^could not establish (pc|publisher|subscriber) connection\b/i;

/**
 * Which notice a failed connect shows: the media path, when the voice server was reached but
 * carried no audio, else the voice server itself (unreachable, or the token refused).
 */
export function connectNoticeOf(failure: unknown): ConnectNotice {
  const mediaFailed =
    failure instanceof Error &&
    failure.name === 'ConnectionError' &&
    NO_MEDIA_PATH.test(failure.message);
  return mediaFailed ? 'VOICE_MEDIA_UNREACHABLE' : 'VOICE_CONNECT_NOTICE';
}
