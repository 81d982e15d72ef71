// Pieces of the soak measurement: a minimal DevTools client for the host's page, the CPU time of
// a whole process tree, the local stack's REST and control calls, and a least-squares slope.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { descendants, root, sleep } from './startup-lib.mjs';

const WebSocket = createRequire(path.join(root, 'web/package.json'))('ws');

/** The host's page over the DevTools protocol (QTWEBENGINE_REMOTE_DEBUGGING). */
export async function connectPage(debugPort, timeoutMs = 60_000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${debugPort}/json`)).json();
      const target = targets.find((t) => t.type === 'page');
      if (target) return await openPage(target.webSocketDebuggerUrl);
    } catch {}
    if (Date.now() > until) throw new Error('the host page did not offer DevTools');
    await sleep(200);
  }
}

/**
 * A DevTools protocol session on `url` (a page's or the browser's): `send` a command and await its
 * result; `listeners` receive every event.
 */
export async function devtoolsSession(url) {
  const socket = new WebSocket(url);
  await new Promise((resolve, reject) => (socket.once('open', resolve), socket.once('error', reject)));
  let nextId = 1;
  const pending = new Map();
  const listeners = new Set();
  socket.on('message', (data) => {
    const m = JSON.parse(String(data));
    if (m.method) for (const listener of listeners) listener(m);
    const done = pending.get(m.id);
    if (!done) return;
    pending.delete(m.id);
    m.error ? done.reject(new Error(m.error.message)) : done.resolve(m.result);
  });
  const send = (method, params = {}) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      socket.send(JSON.stringify({ id, method, params }));
    });
  return { send, listeners, close: () => socket.close() };
}

async function openPage(url) {
  const { send, close } = await devtoolsSession(url);
  const evaluate = async (expression) =>
    (await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result?.value;
  const waitFor = async (expression, timeoutMs = 30_000) => {
    const until = Date.now() + timeoutMs;
    while (!(await evaluate(expression).catch(() => false))) {
      if (Date.now() > until) {
        const shown = await evaluate(`document.body?.innerText.slice(0, 300)`).catch(() => '?');
        throw new Error(`timed out waiting for ${expression}; the page shows: ${shown}`);
      }
      await sleep(200);
    }
  };
  return { send, evaluate, waitFor, close };
}

/** A real mouse click on the button labelled `label` (a user gesture, as audio wants). */
export async function clickButton(page, label) {
  const at = await page.evaluate(`(() => {
    const b = [...document.querySelectorAll('button')].find((b) => b.textContent === ${JSON.stringify(label)});
    if (!b) return null;
    const r = b.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  })()`);
  if (!at) throw new Error(`no button "${label}"`);
  for (const type of ['mousePressed', 'mouseReleased']) {
    await page.send('Input.dispatchMouseEvent', { type, x: at.x, y: at.y, button: 'left', clickCount: 1 });
  }
}

export const hasButton = (label) =>
  `[...document.querySelectorAll('button')].some((b) => b.textContent === ${JSON.stringify(label)})`;


const ticksPerS = 100; // USER_HZ on Linux

/** CPU seconds (user + system) used so far by a process and everything below it. */
export function treeCpuS(pid) {
  let ticks = 0;
  for (const p of descendants(pid)) {
    try {
      const fields = readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {}
  }
  return ticks / ticksPerS;
}

/** Least-squares slope of y over x. */
export function slope(points) {
  const n = points.length;
  if (n < 2) return NaN;
  const mx = points.reduce((s, p) => s + p[0], 0) / n;
  const my = points.reduce((s, p) => s + p[1], 0) / n;
  let num = 0;
  let den = 0;
  for (const [x, y] of points) (num += (x - mx) * (y - my)), (den += (x - mx) ** 2);
  return den === 0 ? NaN : num / den;
}

/** JSON calls to the dev backend (REST and control API), with a client token where given. */
export function backend(base) {
  return async (method, route, body, bearer) => {
    const headers = body === undefined ? {} : { 'Content-Type': 'application/json' };
    if (bearer) headers.Authorization = `Bearer ${bearer}`;
    const res = await fetch(base + route, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(10_000),
    });
    const text = await res.text();
    if (!res.ok) throw new Error(`${method} ${route}: HTTP ${res.status} ${text}`);
    return text ? JSON.parse(text) : {};
  };
}
