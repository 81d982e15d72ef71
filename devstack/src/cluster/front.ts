// The one signal address in front of the local LiveKit cluster, as DNS or a TCP load balancer is
// in production: every connection (WebSocket signal, server API) goes to one of the nodes, taken
// in turn; a node that refuses or does not answer within a second is skipped for that
// connection, so a dead node costs a client one refused connection, not a failed join. Media
// never passes here: each node hands out its own address and ports in the join response.
import net from 'node:net';

export interface NodeAddress {
  host: string;
  port: number;
}

export function parseNodeAddress(text: string): NodeAddress {
  const match = /^([^:\s]+):(\d{1,5})$/.exec(text.trim());
  const port = Number(match?.[2]);
  if (!match || port < 1 || port > 65535) throw new Error(`not HOST:PORT: "${text}"`);
  return { host: match[1], port };
}

/** The order in which one connection tries the nodes: from `first` on, round the list. */
export function tryOrder<T>(nodes: readonly T[], first: number): T[] {
  const start = ((first % nodes.length) + nodes.length) % nodes.length;
  return [...nodes.slice(start), ...nodes.slice(0, start)];
}

const CONNECT_TIMEOUT_MS = 1000;

function connectTo(node: NodeAddress): Promise<net.Socket> {
  return new Promise((resolve, reject) => {
    const socket = net.connect(node.port, node.host);
    const timer = setTimeout(
      () => socket.destroy(new Error('connect timeout')),
      CONNECT_TIMEOUT_MS,
    );
    socket.once('connect', () => {
      clearTimeout(timer);
      socket.removeListener('error', reject);
      resolve(socket);
    });
    socket.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
  });
}

/** The first node of `order` that takes the connection, or null when none does. */
async function firstAnswering(order: NodeAddress[]): Promise<net.Socket | null> {
  for (const node of order) {
    try {
      return await connectTo(node);
    } catch {
      // refused or silent: the next node
    }
  }
  return null;
}

export function startFront(port: number, nodes: NodeAddress[], host = '127.0.0.1'): net.Server {
  let turn = 0;
  const server = net.createServer({ pauseOnConnect: true }, (client) => {
    const order = tryOrder(nodes, turn++);
    client.on('error', () => client.destroy());
    void firstAnswering(order).then((upstream) => {
      if (!upstream || client.destroyed) {
        upstream?.destroy();
        client.destroy();
        return;
      }
      upstream.on('error', () => client.destroy());
      client.on('close', () => upstream.destroy());
      upstream.on('close', () => client.destroy());
      client.pipe(upstream);
      upstream.pipe(client);
      client.resume();
    });
  });
  server.listen(port, host);
  return server;
}
