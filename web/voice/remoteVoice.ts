import type { RemoteAudioTrack, RemoteTrack } from 'livekit-client';
import { configurePanner } from './panning';
import { disconnectQuietly } from './audioNodes';
import type { VoiceMeter } from './voiceMeter';

/**
 * One subscribed remote voice: its element and its chain source → panner → gain → master. The
 * voice meter taps the source (who talks) and the gain (the debug read-out's level).
 */
export interface RemoteVoice {
  identity: string;
  track: RemoteTrack | RemoteAudioTrack;
  audioEl: HTMLMediaElement;
  source: MediaStreamAudioSourceNode | null;
  panner: PannerNode | null;
  gain: GainNode | null;
  lastGain: number;
  lastDistM: number | null;
  lastDirection: string | null;
  lastAzimuth: number | null;
}

export function newRemoteVoice(
  identity: string,
  track: RemoteVoice['track'],
  audioEl: HTMLMediaElement,
): RemoteVoice {
  return {
    identity,
    track,
    audioEl,
    source: null,
    panner: null,
    gain: null,
    lastGain: 1,
    lastDistM: null,
    lastDirection: null,
    lastAzimuth: null,
  };
}

/**
 * Lets the SDK play the track into a hidden, silent element. Chromium feeds a remote WebRTC
 * stream into Web Audio only while a media element is also playing it; the chain is what is heard.
 */
export function attachHiddenElement(track: RemoteVoice['track'], doc: Document): HTMLMediaElement {
  const el = track.attach();
  el.autoplay = true;
  el.setAttribute('playsinline', 'true');
  el.style.display = 'none';
  silence(el);
  doc.body.appendChild(el);
  return el;
}

/** Lets go of an element the SDK attached (also used when an attach is abandoned). */
export function removeHiddenElement(track: RemoteVoice['track'], el: HTMLMediaElement): void {
  try {
    track.detach(el);
  } catch {
    // the track may already be stopped
  }
  el.remove();
}

/** (Re)builds the record's chain into `master`, and its taps into the meter when there is one. */
export function wireChain(
  audio: { ctx: AudioContext; master: AudioNode; meter: VoiceMeter | null },
  record: RemoteVoice,
): void {
  disconnectChain(record);
  const stream =
    (record.audioEl.srcObject as MediaStream | null) ??
    new MediaStream([record.track.mediaStreamTrack]);
  silence(record.audioEl);
  const source = audio.ctx.createMediaStreamSource(stream);
  const panner = audio.ctx.createPanner();
  configurePanner(panner);
  const gain = audio.ctx.createGain();
  gain.gain.value = 1;
  source.connect(panner);
  panner.connect(gain);
  gain.connect(audio.master);
  Object.assign(record, { source, panner, gain });
  audio.meter?.connect(record.identity, source, gain);
}

export function disconnectChain(record: RemoteVoice): void {
  disconnectQuietly(record.source, record.panner, record.gain);
  record.source = null;
  record.panner = null;
  record.gain = null;
}

function silence(el: HTMLMediaElement): void {
  el.muted = true;
  el.volume = 0;
}
