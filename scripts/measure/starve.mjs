// CPU starvation for the soak: busy loops at a higher priority than anything of the stack or the
// host, two per core, so the host's renderer gets a few per cent of a core while they run — as on
// a player's machine when the game and a stream encoder take every core. Needs root (negative nice).
import { spawn } from 'node:child_process';
import os from 'node:os';

/** Starts the busy loops; the returned function stops them. */
export function starve(nice = -15) {
  const hogs = [];
  for (let i = 0; i < 2 * os.availableParallelism(); i++) {
    hogs.push(spawn('nice', ['-n', String(nice), 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore', detached: true }));
  }
  return () => {
    for (const hog of hogs) {
      try {
        process.kill(-hog.pid, 'SIGKILL');
      } catch {}
    }
  };
}
