// Speaks each named bot's phrase with espeak-ng (its own voice variant) and converts it with
// sox to the 48 kHz mono the bots publish. Run by ensure-deps; files that exist are kept.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { namedRosterSize, rosterEntry } from '../world/roster.js';
import { botSampleRate, phrasePath, voicesDir } from './clip.js';

function phraseFor(name: string): string {
  return `Hier ist ${name}. Hörst du mich? Eins, zwei, drei.`;
}

function makeClip(index: number, scratch: string): boolean {
  const entry = rosterEntry(index);
  const target = phrasePath(entry.steamId);
  if (fs.existsSync(target)) return false;
  const raw = path.join(scratch, `${entry.steamId}.raw.wav`);
  execFileSync('espeak-ng', [
    '-v',
    entry.espeakVoice,
    '-s',
    '150',
    '-w',
    raw,
    phraseFor(entry.name),
  ]);
  const tmp = `${target}.tmp.wav`;
  execFileSync('sox', [raw, '-r', String(botSampleRate), '-c', '1', '-b', '16', tmp, 'norm', '-3']);
  fs.renameSync(tmp, target);
  return true;
}

fs.mkdirSync(voicesDir, { recursive: true });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brakmoor-voices-'));
try {
  let made = 0;
  for (let i = 0; i < namedRosterSize; i++) if (makeClip(i, scratch)) made++;
  if (made > 0) console.log(`bot phrases: made ${made} in ${voicesDir}`);
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
