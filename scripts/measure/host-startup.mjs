#!/usr/bin/env node
// Cold start to page-load-finished and memory (PSS of the whole process tree) of the desktop host,
// against Debian's `chromium --app` showing the same built page, in the same run. Needs DISPLAY.
// Usage: node scripts/measure/host-startup.mjs [trials=5]
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { coldStart, median, pssMiB, root, serveDist, sleep, subjects } from './startup-lib.mjs';

const trials = Number(process.argv[2] ?? 5);
const site = await serveDist(path.join(root, 'web/dist'));
const compared = subjects(site.url);
const results = new Map(compared.map((s) => [s.name, []]));
for (let i = 0; i < trials; i++) {
  for (const subject of compared) {
    const run = await coldStart(subject, `document.readyState === 'complete'`, async (_socket, pid, ms) => {
      await sleep(1000);
      return { ms, mib: pssMiB(pid) };
    });
    results.get(subject.name).push(run);
  }
}
site.close();
console.log(`${execFileSync('/usr/bin/chromium', ['--version']).toString().trim()}; Qt WebEngine of the host build`);
for (const [name, runs] of results) {
  console.log(
    `${name}: load-finished median ${median(runs.map((r) => r.ms)).toFixed(0)} ms, ` +
      `PSS median ${median(runs.map((r) => r.mib)).toFixed(0)} MiB (runs: ${runs.map((r) => r.ms.toFixed(0)).join(', ')} ms)`,
  );
}
