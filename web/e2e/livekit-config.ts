// The local stack's LiveKit settings live with the stack; the tests start LiveKit with the same.
export { livekitConfig } from '../../devstack/src/voice/livekitConfig';
