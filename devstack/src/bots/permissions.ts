import { FfiRequest, livekitFfiRequest } from '@livekit/rtc-ffi-bindings';
import type { LocalParticipant } from '@livekit/rtc-node';

/**
 * Lets exactly `identities` subscribe to this participant's tracks; everyone else is refused by
 * the server, whatever they ask for. The Node SDK has no wrapper for this yet, so the request
 * goes straight to the FFI layer it is built on (it answers at once; no callback follows).
 */
export function allowSubscribers(participant: LocalParticipant, identities: readonly string[]) {
  const request = new FfiRequest({
    message: {
      case: 'setTrackSubscriptionPermissions',
      value: {
        localParticipantHandle: participant.ffi_handle.handle,
        allParticipantsAllowed: false,
        permissions: identities.map((participantIdentity) => ({
          participantIdentity,
          allowAll: true,
        })),
      },
    },
  });
  livekitFfiRequest(request.toBinary());
}
