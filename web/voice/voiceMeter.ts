import { disconnectQuietly } from './audioNodes';
import {
  METER_SLOTS,
  VOICE_METER_PROCESSOR,
  heardInput,
  talkingOn,
  talkingSlot,
  voiceInput,
  type MeterCommand,
  type MeterMessage,
} from './voiceMeterCore';
import voiceMeterWorkletUrl from './voiceMeterWorkletUrl';
import { workletModule } from '../services/workletModule';

/** Makes one meter node; the module is loaded by then, so it needs no waiting. */
export type NewMeterNode = () => AudioWorkletNode;
/** Loads the meter into `ctx`; unit tests hand in fakes. */
export type CreateMeterNodes = (ctx: BaseAudioContext) => Promise<NewMeterNode>;

/** Loads the worklet module once per context. */
const loadModule = workletModule(voiceMeterWorkletUrl);

/** The browser's meter nodes: an input per voice and slot side, no output (never heard). */
export const createMeterNodes: CreateMeterNodes = async (ctx) => {
  await loadModule(ctx);
  return () =>
    new AudioWorkletNode(ctx, VOICE_METER_PROCESSOR, {
      numberOfInputs: 2 * METER_SLOTS,
      numberOfOutputs: 0,
      // Each input mixed down to one channel, as an analyser does with a stereo voice.
      channelCount: 1,
      channelCountMode: 'explicit',
      channelInterpretation: 'speakers',
    });
};

/** What the meter tells the page, only when something changed. */
export interface MeterListener {
  talking(identity: string, on: boolean): void;
  /** New levels for the debug read-out. */
  levels(): void;
}

interface Bank {
  readonly node: AudioWorkletNode;
  /** Identity of the voice in each slot, or null for a free slot. */
  readonly owners: (string | null)[];
}

interface Place {
  readonly bank: Bank;
  readonly slot: number;
  /** The voice as heard, tapped only while the levels are on. */
  heard: AudioNode | null;
}

/**
 * Talking and levels of every received voice from the voice meter on the audio thread: one node
 * measures up to `METER_SLOTS` voices, each in a slot of its own. The page holds no timer and
 * reads nothing per voice; it hears of a voice only when its talking changes, and of the levels
 * ten times a second while the debug read-out is open.
 */
export class VoiceMeter {
  private readonly banks: Bank[] = [];
  private readonly places = new Map<string, Place>();
  private readonly talkers = new Set<string>();
  private readonly heardLevels = new Map<string, number>();
  private levelsOn = false;

  constructor(
    private readonly newNode: NewMeterNode,
    private readonly listener: MeterListener,
  ) {}

  /** (Re)connects a voice: `voice` as received for talking, `heard` for the read-out's level. */
  connect(identity: string, voice: AudioNode, heard: AudioNode): void {
    const place = this.places.get(identity) ?? this.take(identity);
    place.heard = heard;
    voice.connect(place.bank.node, 0, voiceInput(place.slot));
    if (this.levelsOn) heard.connect(place.bank.node, 0, heardInput(place.slot));
  }

  /** The voice went: its slot is free (the caller has disconnected its nodes). */
  remove(identity: string): void {
    const place = this.places.get(identity);
    if (!place) return;
    this.places.delete(identity);
    place.bank.owners[place.slot] = null;
    this.talkers.delete(identity);
    this.heardLevels.delete(identity);
  }

  /** Levels are measured and posted only while the debug read-out is open. */
  setLevels(on: boolean): void {
    if (on === this.levelsOn) return;
    this.levelsOn = on;
    for (const place of this.places.values()) {
      const input = heardInput(place.slot);
      if (on) place.heard?.connect(place.bank.node, 0, input);
      else disconnectFrom(place.heard, place.bank.node, input);
    }
    if (!on) this.heardLevels.clear();
    for (const bank of this.banks) send(bank, on ? 'levels-on' : 'levels-off');
  }

  isTalking(identity: string): boolean {
    return this.talkers.has(identity);
  }

  /** The voice's latest peak as heard, 0..1; 0 while the levels are off. */
  level(identity: string): number {
    return this.heardLevels.get(identity) ?? 0;
  }

  release(): void {
    for (const bank of this.banks) {
      bank.node.port.onmessage = null;
      send(bank, 'stop');
      bank.node.port.close();
      disconnectQuietly(bank.node);
    }
    this.banks.length = 0;
    this.places.clear();
    this.talkers.clear();
    this.heardLevels.clear();
  }

  private take(identity: string): Place {
    let bank = this.banks.find((b) => b.owners.includes(null));
    if (!bank) bank = this.addBank();
    const slot = bank.owners.indexOf(null);
    bank.owners[slot] = identity;
    // Whatever the processor still holds of the slot's last voice is dropped.
    send(bank, slot);
    const place: Place = { bank, slot, heard: null };
    this.places.set(identity, place);
    return place;
  }

  private addBank(): Bank {
    const node = this.newNode();
    const bank: Bank = { node, owners: new Array<string | null>(METER_SLOTS).fill(null) };
    node.port.onmessage = (event: MessageEvent<MeterMessage>) => this.received(bank, event.data);
    if (this.levelsOn) send(bank, 'levels-on');
    this.banks.push(bank);
    return bank;
  }

  private received(bank: Bank, message: MeterMessage): void {
    if (typeof message !== 'number') {
      bank.owners.forEach((owner, slot) => {
        if (owner !== null && this.levelsOn) this.heardLevels.set(owner, message[slot] ?? 0);
      });
      if (this.levelsOn) this.listener.levels();
      return;
    }
    const owner = bank.owners[talkingSlot(message)];
    if (owner === null || owner === undefined) return;
    const on = talkingOn(message);
    if (on === this.talkers.has(owner)) return;
    if (on) this.talkers.add(owner);
    else this.talkers.delete(owner);
    this.listener.talking(owner, on);
  }
}

function send(bank: Bank, command: MeterCommand): void {
  bank.node.port.postMessage(command);
}

function disconnectFrom(node: AudioNode | null, target: AudioNode, input: number): void {
  try {
    node?.disconnect(target, 0, input);
  } catch {
    // not connected there
  }
}
