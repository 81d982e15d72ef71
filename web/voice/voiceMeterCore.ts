/**
 * What the voice meter does on the audio thread, apart from the worklet's globals: one talking
 * hold per received voice and, while the debug read-out is open, each voice's peak as heard.
 * Shared by the processor and its tests.
 */
import { TalkingHold } from './talkingHold';

/** Name under which the voice meter registers in an audio worklet. */
export const VOICE_METER_PROCESSOR = 'brakmoor-voice-meter';
/** Voices one meter node measures; a crowd beyond that gets a second node. */
export const METER_SLOTS = 16;
/** How often the debug read-out's levels are posted while it is open (ms, audio clock). */
export const LEVELS_POST_MS = 100;

/** Page → processor: stop for good, levels on or off, or a slot number to forget (a new voice). */
export type MeterCommand = 'stop' | 'levels-on' | 'levels-off' | number;
/** Processor → page: a talking change as `talkingMessage`, or the levels of every slot. */
export type MeterMessage = number | Float32Array;

/** Input of a slot's voice as received (before panning and gain): talking is measured there. */
export const voiceInput = (slot: number): number => 2 * slot;
/** Input of a slot's voice as heard (after panning and gain): the debug read-out's level. */
export const heardInput = (slot: number): number => 2 * slot + 1;

/** A talking change as one plain number, so a post allocates nothing but the message. */
export const talkingMessage = (slot: number, on: boolean): number => 2 * slot + (on ? 1 : 0);
export const talkingSlot = (message: number): number => message >> 1;
export const talkingOn = (message: number): boolean => (message & 1) === 1;

/** Peak of the first channel (the node mixes every input down to one), 0 without a channel. */
export function peakOf(channels: readonly Float32Array[] | undefined): number {
  const samples = channels?.[0];
  if (!samples) return 0;
  let peak = 0;
  for (let i = 0; i < samples.length; i++) {
    const a = Math.abs(samples[i]!);
    if (a > peak) peak = a;
  }
  return peak;
}

export class VoiceMeterCore {
  private readonly holds: TalkingHold[] = [];
  private readonly talking: Uint8Array;
  /** Loudest heard sample of each slot since the last levels post. */
  private readonly heard: Float32Array;
  private readonly posted: Float32Array;
  private levelsOn = false;
  private nextLevelsAt = 0;

  constructor(
    private readonly slots: number,
    private readonly post: (message: MeterMessage) => void,
  ) {
    for (let i = 0; i < slots; i++) this.holds.push(new TalkingHold());
    this.talking = new Uint8Array(slots);
    this.heard = new Float32Array(slots);
    this.posted = new Float32Array(slots).fill(Number.NaN);
  }

  /** Takes a command of the page; false once it says stop. */
  command(command: MeterCommand): boolean {
    if (command === 'stop') return false;
    if (typeof command === 'number') this.forget(command);
    else {
      this.levelsOn = command === 'levels-on';
      this.heard.fill(0);
      this.posted.fill(Number.NaN);
    }
    return true;
  }

  /**
   * One render quantum starting at `at` ms. A slot without input (no voice, or one that the
   * engine found silent) costs a look at its channel list; a quiet one a scan of 128 samples.
   */
  process(inputs: readonly (readonly Float32Array[])[], at: number): void {
    for (let slot = 0; slot < this.slots; slot++) {
      const voice = inputs[voiceInput(slot)];
      const wasTalking = this.talking[slot] === 1;
      if (!wasTalking && (!voice || voice.length === 0)) continue;
      const talking = this.holds[slot]!.update(peakOf(voice), at);
      if (talking === wasTalking) continue;
      this.talking[slot] = talking ? 1 : 0;
      this.post(talkingMessage(slot, talking));
    }
    if (this.levelsOn) this.measureHeard(inputs, at);
  }

  private measureHeard(inputs: readonly (readonly Float32Array[])[], at: number): void {
    for (let slot = 0; slot < this.slots; slot++) {
      const heard = inputs[heardInput(slot)];
      if (!heard || heard.length === 0) continue;
      const peak = peakOf(heard);
      if (peak > this.heard[slot]!) this.heard[slot] = peak;
    }
    if (at < this.nextLevelsAt) return;
    this.nextLevelsAt = at + LEVELS_POST_MS;
    let changed = false;
    for (let slot = 0; slot < this.slots && !changed; slot++) {
      changed = this.heard[slot] !== this.posted[slot];
    }
    if (changed) {
      this.posted.set(this.heard);
      this.post(this.heard);
    }
    this.heard.fill(0);
  }

  /** The slot goes to another voice: nothing of the last one may carry over. */
  private forget(slot: number): void {
    if (slot < 0 || slot >= this.slots) return;
    this.holds[slot] = new TalkingHold();
    if (this.talking[slot] === 1) this.post(talkingMessage(slot, false));
    this.talking[slot] = 0;
    this.heard[slot] = 0;
    this.posted[slot] = Number.NaN;
  }
}
