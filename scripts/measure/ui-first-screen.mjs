#!/usr/bin/env node
// Time from starting the program (its window is created at start) to the client's first
// interactive screen (an enabled button in the page), in the desktop host against Debian's
// `chromium --app` showing the same built page, alternating in the same run. Needs DISPLAY.
// Usage: node scripts/measure/ui-first-screen.mjs [trials=5] [dist=web/dist]
//   BRAKMOOR_HOST_BINARY selects another host build (it must embed the same dist).
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');
const trials = Number(process.argv[2] ?? 5);
const dist = path.resolve(process.argv[3] ?? path.join(root, 'web/dist'));
const hostBinary = process.env.BRAKMOOR_HOST_BINARY ?? path.join(root, 'build/host/brakmoor-voice');
const interactive = `Boolean(document.querySelector('main button:not([disabled])'))`;
let port = 9800;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = http.createServer((req, res) => {
  const rel = req.url.split('?')[0];
  const file = path.join(dist, rel === '/' ? 'index.html' : rel);
  let body;
  try {
    body = readFileSync(file.startsWith(dist) ? file : path.join(dist, 'index.html'));
  } catch {
    body = readFileSync(path.join(dist, 'index.html'));
  }
  const type = { '.js': 'text/javascript', '.css': 'text/css' }[path.extname(file)] ?? 'text/html';
  res.setHeader('Content-Type', type);
  res.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

async function pageSocket(debugPort) {
  for (;;) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${debugPort}/json`)).json();
      const page = targets.find((t) => t.type === 'page' && !t.url.startsWith('about:'));
      if (page) {
        const socket = new WebSocket(page.webSocketDebuggerUrl);
        await new Promise((resolve, reject) => (socket.once('open', resolve), socket.once('error', reject)));
        return socket;
      }
    } catch {}
    await sleep(5);
  }
}

function evaluate(socket, expression) {
  const id = Math.floor(Math.random() * 1e9);
  return new Promise((resolve) => {
    const onMessage = (data) => {
      const m = JSON.parse(String(data));
      if (m.id === id) (socket.off('message', onMessage), resolve(m.result?.result?.value));
    };
    socket.on('message', onMessage);
    socket.send(JSON.stringify({ id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } }));
  });
}

async function trial(command, args, env) {
  const debugPort = port++;
  const dataHome = mkdtempSync(path.join(os.tmpdir(), 'brakmoor-first-screen-'));
  const start = performance.now();
  const child = spawn(command, args(debugPort, dataHome), {
    env: { ...process.env, ...env(debugPort, dataHome) },
    stdio: 'ignore',
    detached: true,
  });
  const socket = await pageSocket(debugPort);
  while (!(await evaluate(socket, interactive))) await sleep(5);
  const ms = performance.now() - start;
  const inPage = await evaluate(socket, 'performance.now()');
  socket.close();
  process.kill(-child.pid, 'SIGKILL');
  await new Promise((r) => child.once('exit', r));
  rmSync(dataHome, { recursive: true, force: true });
  return { ms, inPage };
}

const subjects = [
  {
    name: 'brakmoor-voice (Qt WebEngine)',
    run: () => trial(hostBinary, () => [], (p, home) => ({ QTWEBENGINE_REMOTE_DEBUGGING: String(p), XDG_DATA_HOME: home })),
  },
  {
    name: 'chromium --app',
    run: () =>
      trial('/usr/bin/chromium', (p, home) => [
        `--app=${url}`, `--user-data-dir=${home}`, `--remote-debugging-port=${p}`, '--window-size=480,720',
        '--no-first-run', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
        ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
      ], () => ({})),
  },
];
const results = new Map(subjects.map((s) => [s.name, []]));
for (let i = 0; i < trials; i++) for (const s of subjects) results.get(s.name).push(await s.run());
server.close();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const [name, runs] of results) {
  console.log(
    `${name}: first interactive screen median ${median(runs.map((r) => r.ms)).toFixed(0)} ms after start ` +
      `(${median(runs.map((r) => r.inPage)).toFixed(0)} ms after navigation start; runs ${runs.map((r) => r.ms.toFixed(0)).join(', ')} ms)`,
  );
}
