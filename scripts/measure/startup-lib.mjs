// Shared by the start-up measurements: the two programs compared (the desktop host and Debian's
// `chromium --app` on the same built page), started cold with a fresh profile and watched over
// the DevTools protocol, and the memory of a whole process tree.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Serves a web build folder on 127.0.0.1 (unknown paths get index.html); resolves to its URL. */
export async function serveDist(dist) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.svg': 'image/svg+xml' };
  const server = http.createServer((req, res) => {
    const file = path.join(dist, req.url === '/' ? 'index.html' : req.url.split('?')[0]);
    let body;
    try {
      body = readFileSync(file.startsWith(dist) ? file : path.join(dist, 'index.html'));
    } catch {
      body = readFileSync(path.join(dist, 'index.html'));
    }
    res.setHeader('Content-Type', types[path.extname(file)] ?? 'text/html');
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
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
    await sleep(5);
  }
}

export function evaluate(socket, expression) {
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

/** A process and all its descendants, from /proc. */
export function descendants(pid) {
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

/** Proportional set size of a process and all its descendants, in MiB. */
export function pssMiB(pid) {
  return totalMiB(pssByKind(pid));
}

/** The sum of a `pssByKind` reading. */
export function totalMiB(byKind) {
  let mib = 0;
  for (const v of byKind.values()) mib += v;
  return mib;
}

/** The kind of a Chromium-family process: browser, renderer (the host's show as zygote), gpu, audio, network … */
export function kindOf(pid) {
  const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  const type = /--type=([a-z-]+)/.exec(cmd)?.[1] ?? 'browser';
  // Processes forked from the zygote keep its command line where the engine does not rename them
  // (Qt WebEngine): a zygote's child is a renderer.
  if (type === 'zygote' && parentIsZygote(pid)) return 'renderer';
  const service = /--utility-sub-type=[a-z_]+\.mojom\.([A-Za-z]+)/.exec(cmd)?.[1];
  return service ? service.replace(/Service$/, '').toLowerCase() : type;
}

function parentIsZygote(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const ppid = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
    return readFileSync(`/proc/${ppid}/cmdline`, 'utf8').includes('--type=zygote');
  } catch {
    return false;
  }
}

/** PSS in MiB of a process and its descendants, summed per kind of process. */
export function pssByKind(pid) {
  const out = new Map();
  for (const p of descendants(pid)) {
    try {
      const match = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
      const kind = kindOf(p);
      if (match) out.set(kind, (out.get(kind) ?? 0) + Number(match[1]) / 1024);
    } catch {}
  }
  return out;
}

let nextPort = 9700 + Math.floor(Math.random() * 200);

/** The two programs compared; `command(debugPort, dataHome)` gives the executable, arguments and environment. */
export function subjects(pageUrl, hostBinary = process.env.BRAKMOOR_HOST_BINARY ?? path.join(root, 'build/host/brakmoor-voice')) {
  return [
    {
      name: 'brakmoor-voice (Qt WebEngine)',
      command: (p, home) => [hostBinary, [], { QTWEBENGINE_REMOTE_DEBUGGING: String(p), XDG_DATA_HOME: home }],
    },
    {
      name: 'chromium --app',
      command: (p, home) => [
        '/usr/bin/chromium',
        [
          `--app=${pageUrl}`, `--user-data-dir=${home}`, `--remote-debugging-port=${p}`, '--window-size=480,720',
          '--no-first-run', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
          ...(process.getuid() === 0 ? ['--no-sandbox'] : []),
        ],
        {},
      ],
    },
  ];
}

/**
 * Starts `subject` cold with a fresh profile, waits until `ready` (page-side expression) holds,
 * lets `observe(socket, pid, ms)` take its readings, then kills the whole process group.
 */
export async function coldStart(subject, ready, observe) {
  const debugPort = nextPort++;
  const dataHome = mkdtempSync(path.join(os.tmpdir(), 'brakmoor-measure-'));
  const [command, args, env] = subject.command(debugPort, dataHome);
  const start = performance.now();
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore', detached: true });
  const socket = await pageSocket(debugPort);
  while (!(await evaluate(socket, ready))) await sleep(5);
  const ms = performance.now() - start;
  const readings = await observe(socket, child.pid, ms);
  socket.close();
  process.kill(-child.pid, 'SIGKILL');
  await new Promise((r) => child.once('exit', r));
  rmSync(dataHome, { recursive: true, force: true });
  return readings;
}

/**
 * PSS in MiB that glibc's malloc holds in the renderers of the tree under `pid`: the main heap
 * ([heap]) and the 64 MiB heaps of its other arenas (anonymous mappings of that size), whether the
 * memory in them is in use or freed and kept. Beside the engine's own count of live malloc
 * objects it tells retained memory from growth.
 */
export function rendererMallocMiB(pid) {
  let kb = 0;
  for (const p of descendants(pid)) {
    try {
      if (kindOf(p) !== 'renderer') continue;
      let counted = false;
      for (const line of readFileSync(`/proc/${p}/smaps`, 'utf8').split('\n')) {
        const mapping = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
        if (mapping) {
          const sizeKb = (parseInt(mapping[2], 16) - parseInt(mapping[1], 16)) / 1024;
          const name = mapping[3];
          counted = name === '[heap]' || (name === '' && sizeKb > 65000 && sizeKb <= 65536);
        } else if (counted && line.startsWith('Pss:')) {
          kb += Number(line.split(/\s+/)[1]);
        }
      }
    } catch {}
  }
  return kb / 1024;
}
