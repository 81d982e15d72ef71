// CPU starvation for the soak: busy loops at a higher priority than anything of the stack or the
// host, two per core, so the host's renderer gets a few per cent of a core while they run — as on
// a player's machine when the game and a stream encoder take every core. Needs root (negative nice).
// Each loop is a session of its own, and where the kernel groups sessions for fairness
// (autogroup), the priority is given to its group too: a nice value alone only counts inside it.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import os from 'node:os';

/** Starts the busy loops; the returned function stops them. */
export function starve(nice = -15) {
  const hogs = [];
  for (let i = 0; i < 2 * os.availableParallelism(); i++) {
    const hog = spawn('nice', ['-n', String(nice), 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore', detached: true });
    try {
      writeFileSync(`/proc/${hog.pid}/autogroup`, String(nice));
    } catch {}
    hogs.push(hog);
  }
  return () => {
    for (const hog of hogs) {
      try {
        process.kill(-hog.pid, 'SIGKILL');
      } catch {}
    }
  };
}

/** Puts this process (and its session's group) above the busy loops. */
export function raisePriority(nice = -20) {
  try {
    os.setPriority(nice);
    writeFileSync('/proc/self/autogroup', String(nice));
  } catch {}
}
