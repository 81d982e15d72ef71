import type { Room } from 'livekit-client';
import { describe, expect, it } from 'vitest';
import {
  guardPeerConnections,
  iceServerHost,
  ownIceHosts,
  type PeerConnectionScope,
} from './iceServers';
import { ownIceOnly } from './sessionDeps';

/** Records the configurations a peer connection is made and reconfigured with. */
class RecordingPeerConnection {
  static made: RecordingPeerConnection[] = [];
  readonly configs: (RTCConfiguration | undefined)[] = [];
  constructor(config?: RTCConfiguration) {
    this.configs.push(config);
    RecordingPeerConnection.made.push(this);
  }
  setConfiguration(config?: RTCConfiguration): void {
    this.configs.push(config);
  }
}

function recordingScope(): PeerConnectionScope {
  RecordingPeerConnection.made = [];
  return { RTCPeerConnection: RecordingPeerConnection as unknown as typeof RTCPeerConnection };
}

/** LiveKit's join response when the server has no TURN or STUN server of its own. */
const LIVEKIT_DEFAULTS: RTCIceServer = {
  urls: [
    'stun:global.stun.twilio.com:3478',
    'stun:stun.l.google.com:19302',
    'stun:stun1.l.google.com:19302',
  ],
};
const DEPLOYMENT = ['https://api.brakmoor.example', 'ws://203.0.113.10:7880'];
const DEV_TURN = { urls: ['turn:127.0.0.1:7883?transport=udp'], username: 'u', credential: 'c' };

describe('the peer connection takes ICE servers only from the voice server', () => {
  const cases: {
    what: string;
    voice: string;
    offered: RTCIceServer[] | undefined;
    applied: RTCIceServer[] | undefined;
  }[] = [
    {
      what: 'none in the join response',
      voice: 'ws://127.0.0.1:7880',
      offered: undefined,
      applied: undefined,
    },
    { what: 'an empty list', voice: 'ws://127.0.0.1:7880', offered: [], applied: [] },
    {
      what: "the server's own TURN",
      voice: 'ws://127.0.0.1:7880',
      offered: [DEV_TURN],
      applied: [DEV_TURN],
    },
    {
      what: 'public STUN (LiveKit defaults)',
      voice: 'ws://127.0.0.1:7880',
      offered: [LIVEKIT_DEFAULTS],
      applied: [],
    },
    {
      what: 'own TURN by node IP, public STUN beside it, signalling by name',
      voice: 'wss://voice.brakmoor.example',
      offered: [
        { urls: 'turn:203.0.113.10:3478?transport=udp', username: 'u', credential: 'c' },
        {
          urls: ['turns:Voice.Brakmoor.Example.:443?transport=tcp', 'stun:stun.l.google.com:19302'],
        },
        LIVEKIT_DEFAULTS,
      ],
      applied: [
        { urls: ['turn:203.0.113.10:3478?transport=udp'], username: 'u', credential: 'c' },
        { urls: ['turns:Voice.Brakmoor.Example.:443?transport=tcp'] },
      ],
    },
    {
      what: 'look-alike hosts and other schemes',
      voice: 'wss://voice.brakmoor.example',
      offered: [
        {
          urls: [
            'stun:voice.brakmoor.example.attacker.net:3478',
            'stun:127.0.0.1.nip.io',
            'turn:127.0.0.1@stun.l.google.com',
            'http://203.0.113.10:3478',
            'stun://203.0.113.10',
          ],
        },
      ],
      applied: [],
    },
    {
      what: 'IPv6 voice server with its own STUN',
      voice: 'ws://[::1]:7880',
      offered: [{ urls: ['stun:[::1]:3478', 'stun:[2001:4860:4864:5:8000::1]:19302'] }],
      applied: [{ urls: ['stun:[::1]:3478'] }],
    },
  ];

  it.each(cases)('$what', ({ voice, offered, applied }) => {
    const scope = recordingScope();
    guardPeerConnections(scope, ownIceHosts(voice, DEPLOYMENT));
    const config = offered === undefined ? {} : { iceServers: offered };
    const pc = new scope.RTCPeerConnection!(config);
    // The SDK creates the connection before the join response when the join carries its offer,
    // and hands the response's servers over later.
    pc.setConfiguration(config);
    const [made] = RecordingPeerConnection.made;
    expect(made!.configs.map((c) => c?.iceServers)).toEqual([applied, applied]);
  });

  it('guards once: a later join replaces the hosts instead of wrapping the guard', () => {
    const scope = recordingScope();
    guardPeerConnections(scope, ownIceHosts('ws://10.0.0.5:7880', []));
    guardPeerConnections(scope, ownIceHosts('ws://10.0.0.6:7880', []));
    const pc = new scope.RTCPeerConnection!({
      iceServers: [{ urls: ['stun:10.0.0.5:3478', 'stun:10.0.0.6:3478'] }],
    });
    expect(RecordingPeerConnection.made[0]!.configs[0]!.iceServers).toEqual([
      { urls: ['stun:10.0.0.6:3478'] },
    ]);
    expect(pc).toBeInstanceOf(RecordingPeerConnection);
    expect(Object.getPrototypeOf(scope.RTCPeerConnection)).toBe(RecordingPeerConnection);
  });

  it('reads the host of each ICE server URL form', () => {
    expect(
      [
        'stun:stun.l.google.com:19302',
        'STUN:Host.Example',
        'turn:203.0.113.10:3478?transport=udp',
        'turns:voice.example.:443?transport=tcp',
        'stun:[::1]:3478',
        'stun:',
        'https://host.example',
      ].map(iceServerHost),
    ).toEqual([
      'stun.l.google.com',
      'host.example',
      '203.0.113.10',
      'voice.example',
      '::1',
      null,
      null,
    ]);
  });
});

describe('ownIceOnly', () => {
  it('guards the peer connections with the host of the voice server before the SDK joins it', async () => {
    const scope = recordingScope();
    let guardedWhenJoining: typeof RTCPeerConnection | undefined;
    const room = {
      connect: async () => {
        guardedWhenJoining = scope.RTCPeerConnection;
      },
    } as unknown as Room;
    await ownIceOnly(room, scope).connect('ws://192.168.1.20:7880', 'token');
    expect(guardedWhenJoining).not.toBe(RecordingPeerConnection);
    new guardedWhenJoining!({
      iceServers: [{ urls: ['turn:192.168.1.20:3478', 'stun:stun.l.google.com:19302'] }],
    });
    expect(RecordingPeerConnection.made[0]!.configs[0]!.iceServers).toEqual([
      { urls: ['turn:192.168.1.20:3478'] },
    ]);
  });
});
