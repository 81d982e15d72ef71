import fs from 'node:fs';
import path from 'node:path';
import { devstackRoot } from '../config.js';
import type { RosterEntry } from '../world/roster.js';
import { readPcm16Wav } from './wav.js';

export const botSampleRate = 48_000;
export const voicesDir = path.join(devstackRoot, '.cache', 'voices');

export type BotAudioMode = 'speech' | 'tone';

function tone(hz: number, seconds: number, amplitude = 0.3, fadeEdges = true): Int16Array {
  const n = Math.round(seconds * botSampleRate);
  const out = new Int16Array(n);
  // 10 ms ramps keep a beep from clicking; a looped steady tone needs none.
  const fade = fadeEdges ? Math.min(480, n / 2) : 0;
  for (let i = 0; i < n; i++) {
    const edge = fade === 0 ? 1 : Math.min(1, i / fade, (n - 1 - i) / fade);
    out[i] = Math.round(
      32767 * amplitude * edge * Math.sin((2 * Math.PI * hz * i) / botSampleRate),
    );
  }
  return out;
}

function silence(seconds: number): Int16Array {
  return new Int16Array(Math.round(seconds * botSampleRate));
}

function concat(parts: Int16Array[]): Int16Array {
  const out = new Int16Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

export function phrasePath(steamId: string): string {
  return path.join(voicesDir, `${steamId}.wav`);
}

function loadPhrase(steamId: string): Int16Array | undefined {
  try {
    const wav = readPcm16Wav(fs.readFileSync(phrasePath(steamId)));
    return wav.sampleRate === botSampleRate ? wav.samples : undefined;
  } catch {
    return undefined;
  }
}

/**
 * The loop one bot plays, at 48 kHz: its spoken phrase followed by a short beep in its own
 * pitch; or, in tone mode (steady levels for measurements), one continuous tone.
 */
export function botClip(entry: RosterEntry, mode: BotAudioMode): Int16Array {
  // One second of a whole-number frequency holds whole periods, so the loop joins seamlessly.
  if (mode === 'tone') return tone(entry.toneHz, 1, 0.3, false);
  const phrase = loadPhrase(entry.steamId);
  const beep = tone(entry.toneHz, 0.4);
  if (!phrase) return concat([beep, silence(0.3), tone(entry.toneHz, 0.4), silence(1.2)]);
  return concat([phrase, silence(0.3), beep, silence(1.2)]);
}
