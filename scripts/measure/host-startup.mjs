#!/usr/bin/env node
// Cold start to page-load-finished and memory (PSS of the whole process tree) of the desktop host,
// against Debian's `chromium --app` showing the same built page, in the same run. Needs DISPLAY.
// Usage: node scripts/measure/host-startup.mjs [trials=5] [NAME=HOST_BINARY ...]
// Each NAME=HOST_BINARY adds another build of the host (e.g. the Linux bundle's launcher) to the run.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { coldStart, median, pssMiB, root, serveDist, sleep, subjects } from './startup-lib.mjs';

const trials = Number(process.argv[2] ?? 5);
const site = await serveDist(path.join(root, 'web/dist'));
const extraHosts = process.argv.slice(3).map((arg) => {
  const match = /^([\w-]+)=(.+)$/.exec(arg);
  if (!match) throw new Error(`not NAME=HOST_BINARY: ${arg}`);
  const binary = path.resolve(match[2]);
  return { name: match[1], command: (p, home) => [binary, [], { QTWEBENGINE_REMOTE_DEBUGGING: String(p), XDG_DATA_HOME: home }] };
});
const compared = [...subjects(site.url), ...extraHosts];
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
