import { INTEREST_EXIT_M, MAX_HEAR_M } from './distance';
import type { TalkMode } from './voiceTypes';

/** The session's status texts (English; shown only in the debug read-out). */

export const STATUS_DISCONNECTED = 'Voice disconnected';

export function connectedStatus(
  steamId: string,
  peers: number,
  mode: TalkMode,
  spatial: boolean,
): string {
  const modeText = mode === 'vad' ? 'voice activation' : 'PTT';
  const pan = spatial
    ? ` · falloff + 3D pan (0–${MAX_HEAR_M}m)`
    : ` · falloff only (0–${MAX_HEAR_M}m)`;
  return `Connected as ${steamId} · room peers: ${peers} · interest ≤${INTEREST_EXIT_M}m · ${modeText}${pan}`;
}

export function microphoneStatus(deviceId: string): string {
  return deviceId === ''
    ? 'Microphone: system default'
    : `Microphone switched (device ${id8(deviceId)}…)`;
}

export function outputStatus(deviceId: string): string {
  return deviceId === '' ? 'Output: system default' : `Output switched (device ${id8(deviceId)}…)`;
}

export function subscribedStatus(identity: string, voices: number, members: number): string {
  return `Subscribed ${identity} · audio ${voices} · interest ${members}`;
}

export function ignoredTrackStatus(identity: string, source: string): string {
  return `Ignored a track of ${identity} (${source}): only one microphone per player is received`;
}

export function spatialStatus(on: boolean): string {
  return on
    ? '3D pan ON · falloff 0–100m · facing from movement'
    : '3D pan OFF · falloff only 0–100m (centered)';
}

export function talkModeStatus(mode: TalkMode): string {
  return mode === 'vad' ? 'Voice activation ON' : 'Push-to-talk ON';
}

function id8(deviceId: string): string {
  return deviceId.slice(0, 8);
}
