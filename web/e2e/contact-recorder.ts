import { execFileSync } from 'node:child_process';
import dgram from 'node:dgram';

/**
 * Records whom the processes of this network namespace try to reach: every name they look up
 * (a name server that answers each query with "no such name" and keeps the question) and every
 * packet that leaves the machine (nftables dynamic sets on the output hook). The name server sees
 * a look-up even when nothing could be reached afterwards, which is why it is not left to the
 * packets alone: a public STUN server's name that does not resolve never becomes a packet.
 */

export interface Lookup {
  name: string;
  /** The query type: 1 = A, 28 = AAAA, 65 = HTTPS, … */
  type: number;
}

/** The name and type of a query's first question and where that question ends, or null. */
export function parseQuestion(message: Buffer): (Lookup & { end: number }) | null {
  if (message.length < 12 || message.readUInt16BE(4) < 1) return null;
  const labels: string[] = [];
  let at = 12;
  for (;;) {
    if (at >= message.length) return null;
    const length = message[at]!;
    at += 1;
    if (length === 0) break;
    // Queries carry no compression pointers; anything else is not a question to record.
    if (length > 63 || at + length > message.length) return null;
    labels.push(message.toString('latin1', at, at + length));
    at += length;
  }
  if (at + 4 > message.length) return null;
  const type = message.readUInt16BE(at);
  return { name: labels.join('.').toLowerCase(), type, end: at + 4 };
}

/** The answer "no such name" to `query`, whose question ends at `end`. */
export function noSuchName(query: Buffer, end: number): Buffer {
  const answer = Buffer.from(query.subarray(0, end));
  const flags = query.readUInt16BE(2);
  // QR, the query's opcode and RD, RA, RCODE 3 (NXDOMAIN).
  answer.writeUInt16BE(0x8000 | (flags & 0x7900) | 0x0080 | 3, 2);
  answer.writeUInt16BE(1, 4);
  answer.writeUInt32BE(0, 6);
  answer.writeUInt16BE(0, 10);
  return answer;
}

/** A name server on `address`:53 that knows no name and remembers every one asked for. */
export class NameRecorder {
  readonly lookups: Lookup[] = [];
  private socket: dgram.Socket | null = null;

  constructor(readonly address: string) {}

  async start(): Promise<void> {
    const socket = dgram.createSocket('udp4');
    socket.on('message', (message, from) => {
      const question = parseQuestion(message);
      if (!question) return;
      this.lookups.push({ name: question.name, type: question.type });
      socket.send(noSuchName(message, question.end), from.port, from.address);
    });
    await new Promise<void>((resolve, reject) => {
      socket.once('error', reject);
      socket.bind(53, this.address, () => resolve());
    });
    this.socket = socket;
  }

  async stop(): Promise<void> {
    const socket = this.socket;
    this.socket = null;
    if (socket) await new Promise<void>((resolve) => socket.close(() => resolve()));
  }
}

export interface Packet {
  address: string;
  /** "tcp", "udp" or, for any other protocol, "other" (no port then). */
  protocol: string;
  port: number | null;
}

const TABLE = 'brakmoor_contacts';
const SETS = ['tcpudp4', 'tcpudp6', 'other4', 'other6'] as const;

/**
 * Every packet that leaves through an interface other than loopback, by destination. Needs root
 * and nft; a network namespace of its own keeps other work out of the record.
 */
export class PacketRecorder {
  start(): void {
    this.stop();
    nft(
      ['-f', '-'],
      [
        `table inet ${TABLE} {`,
        '  set tcpudp4 { type ipv4_addr . inet_proto . inet_service; flags dynamic; size 65535; }',
        '  set tcpudp6 { type ipv6_addr . inet_proto . inet_service; flags dynamic; size 65535; }',
        '  set other4 { type ipv4_addr; flags dynamic; size 65535; }',
        '  set other6 { type ipv6_addr; flags dynamic; size 65535; }',
        '  chain out {',
        '    type filter hook output priority 0; policy accept;',
        '    oifname "lo" accept',
        '    meta nfproto ipv4 meta l4proto { tcp, udp } add @tcpudp4 { ip daddr . meta l4proto . th dport } accept',
        '    meta nfproto ipv6 meta l4proto { tcp, udp } add @tcpudp6 { ip6 daddr . meta l4proto . th dport } accept',
        '    meta nfproto ipv4 add @other4 { ip daddr }',
        '    meta nfproto ipv6 add @other6 { ip6 daddr }',
        '  }',
        '}',
      ],
    );
  }

  read(): Packet[] {
    return SETS.flatMap((set) => elements(set));
  }

  stop(): void {
    try {
      execFileSync('nft', ['delete', 'table', 'inet', TABLE], { stdio: 'ignore' });
    } catch {
      // not there
    }
  }
}

function nft(args: string[], input: string[] = []): string {
  return execFileSync('nft', args, { input: input.join('\n'), encoding: 'utf8' });
}

type Value = string | { concat: [string, string, number] };
/** A set element as `nft -j` lists it: the value, or the value with its details. */
type Element = Value | { elem: { val: Value } };

function elements(set: (typeof SETS)[number]): Packet[] {
  const listed = JSON.parse(nft(['-j', 'list', 'set', 'inet', TABLE, set])) as {
    nftables: { set?: { elem?: Element[] } }[];
  };
  const elems = listed.nftables.find((entry) => entry.set)?.set?.elem ?? [];
  return elems.map((elem) => {
    const value = typeof elem === 'object' && 'elem' in elem ? elem.elem.val : elem;
    if (typeof value === 'string') return { address: value, protocol: 'other', port: null };
    const [address, protocol, port] = value.concat;
    return { address, protocol, port };
  });
}
