#!/usr/bin/env node
// Cold start to page-load-finished and memory (PSS of the whole process tree) of the desktop host,
// against Debian's `chromium --app` showing the same built page, in the same run. Needs DISPLAY.
// Usage: node scripts/measure/host-startup.mjs [trials=5]
import { spawn, execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');
const trials = Number(process.argv[2] ?? 5);
const dist = path.join(root, 'web/dist');
let port = 9700;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function serveDist() {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
  const server = http.createServer((req, res) => {
    const file = path.join(dist, req.url === '/' ? 'index.html' : req.url.split('?')[0]);
    try {
      const body = readFileSync(file.startsWith(dist) ? file : path.join(dist, 'index.html'));
      res.setHeader('Content-Type', types[path.extname(file)] ?? 'application/octet-stream');
      res.end(body);
    } catch {
      res.setHeader('Content-Type', 'text/html');
      res.end(readFileSync(path.join(dist, 'index.html')));
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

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
    await sleep(10);
  }
}

async function loaded(socket) {
  let id = 0;
  for (;;) {
    const reply = await new Promise((resolve) => {
      const myId = ++id;
      const onMessage = (data) => {
        const m = JSON.parse(String(data));
        if (m.id === myId) (socket.off('message', onMessage), resolve(m));
      };
      socket.on('message', onMessage);
      socket.send(JSON.stringify({ id: myId, method: 'Runtime.evaluate', params: { expression: 'document.readyState', returnByValue: true } }));
    });
    if (reply.result?.result?.value === 'complete') return;
    await sleep(10);
  }
}

function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const ppid = Number(readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

function pssMiB(pid) {
  let kib = 0;
  for (const p of descendants(pid)) {
    try {
      const match = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      if (match) kib += Number(match[1]);
    } catch {}
  }
  return kib / 1024;
}

async function trial(command, args, env) {
  const debugPort = port++;
  const dataHome = mkdtempSync(path.join(os.tmpdir(), 'brakmoor-measure-'));
  const start = performance.now();
  const child = spawn(command, args(debugPort, dataHome), {
    env: { ...process.env, ...env(debugPort, dataHome) },
    stdio: 'ignore',
    detached: true,
  });
  const socket = await pageSocket(debugPort);
  await loaded(socket);
  const ms = performance.now() - start;
  await sleep(1000);
  const mib = pssMiB(child.pid);
  socket.close();
  process.kill(-child.pid, 'SIGKILL');
  await new Promise((r) => child.once('exit', r));
  rmSync(dataHome, { recursive: true, force: true });
  return { ms, mib };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serveDist();
const url = `http://127.0.0.1:${server.address().port}/`;
const host = {
  name: 'brakmoor-voice (Qt WebEngine)',
  run: () => trial(path.join(root, 'build/host/brakmoor-voice'), () => [], (p, home) => ({ QTWEBENGINE_REMOTE_DEBUGGING: String(p), XDG_DATA_HOME: home })),
};
const chromium = {
  name: 'chromium --app',
  run: () =>
    trial('/usr/bin/chromium', (p, home) => [
      `--app=${url}`, `--user-data-dir=${home}`, `--remote-debugging-port=${p}`, '--window-size=480,720',
      '--no-first-run', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
      ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
    ], () => ({})),
};
const results = new Map([[host.name, []], [chromium.name, []]]);
for (let i = 0; i < trials; i++) {
  for (const subject of [host, chromium]) results.get(subject.name).push(await subject.run());
}
server.close();
console.log(`versions: ${execFileSync('/usr/bin/chromium', ['--version']).toString().trim()}; Qt WebEngine from the host build`);
for (const [name, runs] of results) {
  console.log(`${name}: load-finished median ${median(runs.map((r) => r.ms)).toFixed(0)} ms, PSS median ${median(runs.map((r) => r.mib)).toFixed(0)} MiB  (runs: ${runs.map((r) => r.ms.toFixed(0)).join(', ')} ms)`);
}
