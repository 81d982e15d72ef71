import http from 'node:http';

export interface RawAnswer {
  status: number;
  headers: http.IncomingHttpHeaders;
  text: string;
}

/**
 * A request sent exactly as given: fetch would normalise the path and refuses to set Host,
 * and both are what these tests are about.
 */
export function rawRequest(
  base: string,
  method: string,
  target: string,
  headers: Record<string, string> = {},
  body?: string,
  localAddress?: string,
): Promise<RawAnswer> {
  const { hostname, port } = new URL(base);
  // An empty Host means none at all.
  const setHost = headers.Host !== '';
  if (!setHost) headers = Object.fromEntries(Object.entries(headers).filter(([n]) => n !== 'Host'));
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: hostname, port, method, path: target, headers, setHost, agent: false, localAddress },
      (res) => {
        let text = '';
        res.setEncoding('utf8');
        res.on('data', (chunk: string) => (text += chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, headers: res.headers, text }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}
