// Local update server: serves the release manifest at /updates/latest.json and release files at
// /files/<name> from one folder. Tests reshape answers per path through /__control.
//
//   node server.mjs [--dir <folder>] [--port 3000] [--host 127.0.0.1] [--exit-with-stdin]
//
// --port 0 picks a free port; the first line on stdout names the address. With
// --exit-with-stdin the server ends when its standard input closes, so a test that dies
// cannot leave it behind.
//
// Control (JSON bodies):
//   POST /__control/routes   {"<path>": {status, json, body, file, chunked, truncate}, ...}
//                            status: answer with this status (no body unless json/body/file given)
//                            json/body: the body; file: a file of the folder
//                            chunked: leave out Content-Length; truncate: send only this many
//                            bytes of the body after announcing all of it, then cut the connection
//   POST /__control/reset    forget routes and recorded requests
//   GET  /__control/requests the requests seen so far: [{method, url, headers}]
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const dir = path.resolve(option('dir', path.join(here, 'default')));
const port = Number(option('port', '3000'));
const host = option('host', '127.0.0.1');

let routes = {};
let requests = [];

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

// A file of the served folder, never one outside it.
async function folderFile(name) {
  const full = path.resolve(dir, name);
  if (!full.startsWith(dir + path.sep)) return null;
  try {
    return await readFile(full);
  } catch {
    return null;
  }
}

function send(res, status, body, { contentType, chunked, truncate } = {}) {
  const headers = {};
  if (contentType) headers['Content-Type'] = contentType;
  if (body && !chunked) headers['Content-Length'] = String(body.length);
  res.writeHead(status, headers);
  if (!body) return res.end();
  if (truncate !== undefined) {
    res.write(body.subarray(0, truncate), () => res.destroy());
    return;
  }
  if (chunked) {
    // Several writes, so the client really sees a chunked body.
    const step = Math.max(1, Math.ceil(body.length / 3));
    for (let i = 0; i < body.length; i += step) res.write(body.subarray(i, i + step));
    return res.end();
  }
  res.end(body);
}

async function routeBody(route) {
  if (route.json !== undefined) return [Buffer.from(JSON.stringify(route.json)), 'application/json'];
  if (route.body !== undefined) return [Buffer.from(route.body), 'text/plain'];
  if (route.file !== undefined) return [await folderFile(route.file), 'application/octet-stream'];
  return [null, undefined];
}

async function answerRoute(res, route) {
  const [body, contentType] = await routeBody(route);
  if (route.file !== undefined && !body) return send(res, 404, Buffer.from('not found'));
  send(res, route.status ?? 200, body, { contentType, chunked: route.chunked, truncate: route.truncate });
}

async function answerDefault(req, res, pathname) {
  if (pathname === '/updates/latest.json') {
    const manifest = await folderFile('latest.json');
    if (!manifest) return send(res, 404, Buffer.from('no release'));
    return send(res, 200, manifest, { contentType: 'application/json' });
  }
  if (pathname.startsWith('/files/')) {
    const file = await folderFile(decodeURIComponent(pathname.slice('/files/'.length)));
    if (file) return send(res, 200, file, { contentType: 'application/octet-stream' });
  }
  send(res, 404, Buffer.from('not found'));
}

async function answerControl(req, res, pathname) {
  if (req.method === 'POST' && pathname === '/__control/routes') {
    Object.assign(routes, JSON.parse((await readBody(req)) || '{}'));
    return send(res, 204);
  }
  if (req.method === 'POST' && pathname === '/__control/reset') {
    routes = {};
    requests = [];
    return send(res, 204);
  }
  if (req.method === 'GET' && pathname === '/__control/requests')
    return send(res, 200, Buffer.from(JSON.stringify(requests)), { contentType: 'application/json' });
  send(res, 404, Buffer.from('unknown control'));
}

const server = createServer(async (req, res) => {
  try {
    const { pathname } = new URL(req.url, 'http://localhost');
    if (pathname.startsWith('/__control/')) return await answerControl(req, res, pathname);
    requests.push({ method: req.method, url: req.url, headers: req.headers });
    if (routes[pathname]) return await answerRoute(res, routes[pathname]);
    await answerDefault(req, res, pathname);
  } catch (error) {
    if (!res.headersSent) send(res, 500, Buffer.from(String(error)));
    else res.destroy();
  }
});

const stop = () => server.close(() => process.exit(0));
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
if (process.argv.includes('--exit-with-stdin')) {
  process.stdin.on('end', () => process.exit(0));
  process.stdin.on('close', () => process.exit(0));
  process.stdin.resume();
}

server.listen(port, host, () => {
  console.log(`update server listening on http://${host}:${server.address().port}`);
});
