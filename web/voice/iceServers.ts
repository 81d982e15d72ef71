/**
 * ICE servers only from the voice server. LiveKit lists ICE servers in its join response, and a
 * server without a TURN or STUN server of its own lists public STUN servers (Google's, Twilio's):
 * every player's address would go to them, unasked. The client keeps only the entries on hosts
 * of its own deployment: the voice server it joins, and the addresses the deployment names
 * (LiveKit's own TURN server is named by the node's IP, which may differ from the signalling
 * host). Without any, the peer connection gathers host candidates only, which suffices on a LAN
 * and wherever the voice server is reachable directly.
 */

/** The host an ICE server URL (`stun:`, `stuns:`, `turn:`, `turns:`) names, lower case; else null. */
export function iceServerHost(url: string): string | null {
  const match = /^(stuns?|turns?):([^?]*)/i.exec(url.trim());
  if (!match) return null;
  const address = match[2]!;
  const host = address.startsWith('[')
    ? address.slice(1, address.indexOf(']'))
    : address.split(':')[0]!;
  return host === '' ? null : normalHost(host);
}

/** The hosts a peer connection may take ICE servers from when joining `voiceUrl`. */
export function ownIceHosts(voiceUrl: string, deploymentUrls: readonly string[]): Set<string> {
  const hosts = new Set<string>();
  for (const url of [voiceUrl, ...deploymentUrls]) {
    try {
      hosts.add(normalHost(new URL(url).hostname));
    } catch {
      // not a URL: names no host
    }
  }
  return hosts;
}

/** Of `servers`, the URLs on `hosts`, with their credentials; entries left without any drop out. */
export function ownIceServers(
  servers: readonly RTCIceServer[],
  hosts: ReadonlySet<string>,
): RTCIceServer[] {
  const kept: RTCIceServer[] = [];
  for (const server of servers) {
    const urls = [server.urls].flat().filter((url) => hosts.has(iceServerHost(url) ?? ''));
    if (urls.length > 0) kept.push({ ...server, urls });
  }
  return kept;
}

/** `config` with only the ICE servers on `hosts`; a configuration without any stays without. */
export function ownIceConfig(
  config: RTCConfiguration | undefined,
  hosts: ReadonlySet<string>,
): RTCConfiguration | undefined {
  if (!config?.iceServers) return config;
  return { ...config, iceServers: ownIceServers(config.iceServers, hosts) };
}

export interface PeerConnectionScope {
  RTCPeerConnection?: typeof RTCPeerConnection;
}

const UNGUARDED = Symbol('the RTCPeerConnection before the guard');
type Guarded = typeof RTCPeerConnection & { [UNGUARDED]?: typeof RTCPeerConnection };

/**
 * From now on, every peer connection made in `scope` takes ICE servers only on `hosts`, whether
 * it is created with them or given them later (the SDK does both: a join that carries its first
 * offer creates the connection before the join response arrives). A later call replaces the
 * hosts for connections made after it.
 */
export function guardPeerConnections(scope: PeerConnectionScope, hosts: ReadonlySet<string>): void {
  const current = scope.RTCPeerConnection as Guarded | undefined;
  if (!current) return;
  const Native = current[UNGUARDED] ?? current;
  class OwnIcePeerConnection extends Native {
    static readonly [UNGUARDED] = Native;
    constructor(config?: RTCConfiguration) {
      super(ownIceConfig(config, hosts));
    }
    override setConfiguration(config?: RTCConfiguration): void {
      super.setConfiguration(ownIceConfig(config, hosts));
    }
  }
  scope.RTCPeerConnection = OwnIcePeerConnection;
}

function normalHost(host: string): string {
  return host
    .toLowerCase()
    .replace(/^\[|\]$/g, '')
    .replace(/\.$/, '');
}
