import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { hostBinary } from './hostProcess';

const repo = path.resolve(__dirname, '../..');
const launcherScript = path.join(repo, 'scripts/linux/launcher.sh');
const signScript = path.join(repo, 'devstack/update-server/sign-release.sh');
const deployment = JSON.parse(
  fs.readFileSync(path.join(repo, 'config/deployment.json'), 'utf8'),
) as { updater: { pubkey: string } };

/** A minisign key made for this run only: its secret key file and the host's `pubkey` setting. */
export interface ThrowawayKey {
  secretFile: string;
  pubkey: string;
}

export function makeKey(folder: string): ThrowawayKey {
  const pub = path.join(folder, 'test.pub');
  const secretFile = path.join(folder, 'test.key');
  execFileSync('minisign', ['-G', '-W', '-f', '-p', pub, '-s', secretFile], { stdio: 'ignore' });
  return { secretFile, pubkey: fs.readFileSync(pub).toString('base64') };
}

/** `bytes` with `from` (which must occur exactly once) replaced by `to` of the same length. */
function replacedOnce(bytes: Buffer, from: Buffer, to: Buffer): Buffer {
  if (from.length !== to.length) throw new Error(`cannot replace ${from} by ${to}: lengths differ`);
  const at = bytes.indexOf(from);
  if (at < 0 || bytes.indexOf(from, at + 1) >= 0)
    throw new Error(`expected exactly one ${JSON.stringify(from.toString())} in the host binary`);
  const out = Buffer.from(bytes);
  to.copy(out, at);
  return out;
}

/**
 * The version folder of a real release (an unpacked bundle's `versions/<v>`), or '' when the
 * tests run the development build alone.
 */
export const releaseFolder = process.env.BRAKMOOR_BUNDLE_DIR ?? '';
const releaseProgram = () =>
  releaseFolder ? path.join(releaseFolder, 'bin', 'brakmoor-voice') : hostBinary;

/**
 * The real host build with this run's key in place of the development key: the built-in
 * deployment is plain text in the binary, so this is the build a deployment file with this key
 * would give.
 */
export function patchedHost(key: ThrowawayKey): Buffer {
  return replacedOnce(
    fs.readFileSync(releaseProgram()),
    Buffer.from(deployment.updater.pubkey),
    Buffer.from(key.pubkey),
  );
}

function writeFile(file: string, content: Buffer | string, mode = 0o644): void {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content, { mode });
  fs.chmodSync(file, mode);
}

/**
 * The install layout under `parent/brakmoor-voice` with `program` as version `version`'s host;
 * `withRelease` puts the real release's Qt runtime, resources and files beside it (hard links).
 */
export function writeInstall(
  parent: string,
  version: string,
  program: Buffer | string,
  withRelease = false,
): string {
  const root = path.join(parent, 'brakmoor-voice');
  writeFile(path.join(root, 'brakmoor-voice'), fs.readFileSync(launcherScript), 0o755);
  const folder = path.join(root, 'versions', version);
  if (withRelease) {
    fs.mkdirSync(path.dirname(folder), { recursive: true });
    execFileSync('cp', ['-al', releaseFolder, folder]);
    // A new file, not a write through the link into the release it came from.
    fs.rmSync(path.join(folder, 'bin', 'brakmoor-voice'));
  }
  writeFile(path.join(folder, 'bin', 'brakmoor-voice'), program, 0o755);
  fs.symlinkSync(`versions/${version}`, path.join(root, 'current'));
  return root;
}

/**
 * A release tarball (`<work>/release/<name>`), made with tar as the release is, holding the
 * install layout of `version`; `tarArgs` go to tar before the folder (hostile names).
 */
export function releaseTarball(
  work: string,
  name: string,
  version: string,
  program: Buffer | string,
  options: {
    prepare?: (stageRoot: string) => void;
    tarArgs?: string[];
    withRelease?: boolean;
  } = {},
): string {
  const stage = fs.mkdtempSync(path.join(work, 'stage-'));
  const stageRoot = writeInstall(stage, version, program, options.withRelease);
  options.prepare?.(stageRoot);
  const file = path.join(work, 'release', name);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  // Fast compression: a whole release is some 300 MB, and the updater reads any gzip level.
  execFileSync('tar', [
    '--use-compress-program=gzip -1',
    '-cf',
    file,
    '--owner=0',
    '--group=0',
    ...(options.tarArgs ?? []),
    '-C',
    stage,
    'brakmoor-voice',
  ]);
  fs.rmSync(stage, { recursive: true });
  return file;
}

/** The manifest's `signature` for `file` as release `version`, by the release signing script. */
export function sign(key: ThrowawayKey, file: string, version: string): string {
  return execFileSync(signScript, ['--key', key.secretFile, '--version', version, file])
    .toString()
    .trim();
}

/** Every path below `folder` (links not followed) with its kind, link target or content hash. */
export function snapshot(folder: string): Record<string, string> {
  const tree: Record<string, string> = {};
  const walk = (dir: string) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      const key = path.relative(folder, full);
      if (entry.isSymbolicLink()) tree[key] = `-> ${fs.readlinkSync(full)}`;
      else if (entry.isDirectory()) {
        tree[key] = 'dir';
        walk(full);
      } else tree[key] = `${fs.statSync(full).size} ${fs.statSync(full).mtimeMs}`;
    }
  };
  walk(folder);
  return tree;
}

/** Ids of the processes whose executable is `program` (the kernel's name, links resolved). */
export function processesOf(program: string): number[] {
  return fs
    .readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return fs.readlinkSync(`/proc/${pid}/exe`) === program;
      } catch {
        return false;
      }
    })
    .map(Number);
}

/** The arguments a process was started with, without its program. */
export function argumentsOf(pid: number): string[] {
  const parts = fs.readFileSync(`/proc/${pid}/cmdline`).toString().split('\0');
  return parts.slice(1, -1);
}

/** True while the process runs (one that ended and waits to be reaped does not count). */
export function isRunning(pid: number): boolean {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

/** Polls `condition` every 100 ms until it holds; fails after `timeoutMs`. */
export async function until(condition: () => boolean, what: string, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting until ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
