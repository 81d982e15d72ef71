import http from 'node:http';
import type { AddressInfo } from 'node:net';

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Headers': 'Authorization, Accept',
};

/**
 * A world stream on 127.0.0.1: `first` at once, then, on `release`, `junkBytes` of one line
 * without a line feed in 64 KiB writes, then the line's end and `last`. The stream stays open.
 */
export async function serveWorldStream(first: object, junkBytes: number, last: object) {
  let release!: () => void;
  const released = new Promise<void>((resolve) => (release = resolve));
  const event = (frame: object) => `event: pos\ndata: ${JSON.stringify(frame)}\n\n`;
  const server = http.createServer((req, res) => {
    if (req.method === 'OPTIONS') {
      res.writeHead(204, CORS).end();
      return;
    }
    res.writeHead(200, { ...CORS, 'Content-Type': 'text/event-stream' });
    res.write(event(first));
    void released.then(async () => {
      const chunk = Buffer.alloc(64 * 1024, 'x');
      res.write('data: {"players": [');
      for (let sent = 0; sent < junkBytes; sent += chunk.length) {
        if (!res.write(chunk)) await new Promise((r) => res.once('drain', r));
      }
      res.write(`]}\n\n${event(last)}`);
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    release,
    close: () => {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
