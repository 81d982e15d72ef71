import { ConnectionError, DisconnectReason } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import { connectNoticeOf } from './connectFailure';
import { errorText } from './errors';

const MEDIA = 'Sprachserver über UDP und TCP nicht erreichbar';
const SERVER = 'Voice-Verbindung fehlgeschlagen. Server nicht erreichbar oder Zugang abgelehnt.';

describe('the notice of a failed voice connect', () => {
  // The messages as the SDK words them where it gives up.
  it.each([
    [
      'no media path within the connect timeout',
      ConnectionError.internal('could not establish pc connection'),
      MEDIA,
    ],
    [
      'no media path again while the SDK reconnects',
      ConnectionError.internal(
        'could not establish PC connection, could not establish pc connection',
      ),
      MEDIA,
    ],
    [
      'the publisher’s media path never up',
      ConnectionError.internal('could not establish Publisher connection, state: checking'),
      MEDIA,
    ],
    [
      'the signal connection not reached',
      ConnectionError.serverUnreachable('could not establish signal connection'),
      SERVER,
    ],
    [
      'the token refused by the voice server',
      ConnectionError.notAllowed('invalid token', 401),
      SERVER,
    ],
    [
      'the server sending the client away while it joins',
      ConnectionError.leaveRequest(
        'Received leave request while trying to (re)connect',
        DisconnectReason.ROOM_DELETED,
      ),
      SERVER,
    ],
    ['the voice token request failing', new Error('HTTP 503'), SERVER],
    [
      'an error of our own in the SDK’s words',
      new Error('could not establish pc connection'),
      SERVER,
    ],
    ['a failure that is no error', 'boom', SERVER],
  ])('%s', (_case, failure, shown) => {
    expect(errorText(connectNoticeOf(failure))).toBe(shown);
  });
});
