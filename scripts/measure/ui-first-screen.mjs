#!/usr/bin/env node
// Time from starting the program (its window is created at start) to the client's first
// interactive screen (an enabled button in the page), in the desktop host against Debian's
// `chromium --app` showing the same built page, alternating in the same run. Needs DISPLAY.
// Usage: node scripts/measure/ui-first-screen.mjs [trials=5] [dist=web/dist]
//   BRAKMOOR_HOST_BINARY selects another host build (it must embed the same dist).
import path from 'node:path';
import { coldStart, evaluate, median, root, serveDist, subjects } from './startup-lib.mjs';

const trials = Number(process.argv[2] ?? 5);
const dist = path.resolve(process.argv[3] ?? path.join(root, 'web/dist'));
const interactive = `Boolean(document.querySelector('main button:not([disabled])'))`;

const site = await serveDist(dist);
const compared = subjects(site.url);
const results = new Map(compared.map((s) => [s.name, []]));
for (let i = 0; i < trials; i++) {
  for (const subject of compared) {
    const run = await coldStart(subject, interactive, async (socket, _pid, ms) => ({
      ms,
      inPage: await evaluate(socket, 'performance.now()'),
    }));
    results.get(subject.name).push(run);
  }
}
site.close();
for (const [name, runs] of results) {
  console.log(
    `${name}: first interactive screen median ${median(runs.map((r) => r.ms)).toFixed(0)} ms after start ` +
      `(${median(runs.map((r) => r.inPage)).toFixed(0)} ms after navigation start; runs ${runs.map((r) => r.ms.toFixed(0)).join(', ')} ms)`,
  );
}
