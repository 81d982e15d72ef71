/** Small stand-ins for the Web Audio nodes the voice engine builds; they record what is set. */

export class FakeParam {
  constructor(public value = 0) {}
}

export class FakeNode {
  readonly outputs = new Set<unknown>();
  disconnected = 0;
  connect<T>(target: T, _output = 0, input = 0): T {
    if (target instanceof FakeMeterNode) target.inputs.set(input, this);
    this.outputs.add(target);
    return target;
  }
  disconnect(target?: unknown, _output = 0, input?: number): void {
    for (const meter of target === undefined ? this.outputs : [target]) {
      if (!(meter instanceof FakeMeterNode)) continue;
      for (const [at, node] of meter.inputs) {
        if (node === this && (input === undefined || input === at)) meter.inputs.delete(at);
      }
    }
    this.disconnected++;
    if (target === undefined) this.outputs.clear();
    else this.outputs.delete(target);
  }
}

export class FakeGain extends FakeNode {
  readonly gain = new FakeParam(1);
}

export class FakePanner extends FakeNode {
  panningModel = 'HRTF';
  distanceModel = 'inverse';
  refDistance = 1;
  maxDistance = 10000;
  rolloffFactor = 1;
  coneInnerAngle = 360;
  coneOuterAngle = 360;
  coneOuterGain = 0;
  readonly positionX = new FakeParam();
  readonly positionY = new FakeParam();
  readonly positionZ = new FakeParam();
  get position(): [number, number, number] {
    return [this.positionX.value, this.positionY.value, this.positionZ.value];
  }
}

export class FakeAnalyser extends FakeNode {
  fftSize = 2048;
  smoothingTimeConstant = 0.8;
  /** Byte written into every slot of a reading; 128 is silence. */
  fill = 128;
  /** When set, copied into the start of each reading after the fill. */
  samples: number[] = [];
  getByteTimeDomainData(buf: Uint8Array): void {
    buf.fill(this.fill);
    buf.set(this.samples.slice(0, buf.length));
  }
}

export class FakeOscillator extends FakeNode {
  type = 'sine';
  readonly frequency = new FakeParam(440);
  started = false;
  stopped = false;
  start(): void {
    this.started = true;
  }
  stop(): void {
    this.stopped = true;
  }
}

/** The page side of a worklet's message port; `deliver` plays a message from the processor. */
export class FakePort {
  onmessage: ((event: MessageEvent) => void) | null = null;
  readonly sent: unknown[] = [];
  closed = false;
  postMessage(message: unknown): void {
    this.sent.push(message);
  }
  close(): void {
    this.closed = true;
  }
  deliver(data: unknown): void {
    this.onmessage?.({ data } as MessageEvent);
  }
}

/** The level processor's node as the page sees it. */
export class FakeLevelNode extends FakeNode {
  readonly port = new FakePort();
  constructor(readonly framesPerPost: number) {
    super();
  }
}

/** The voice meter's node as the page sees it: what is connected to which of its inputs. */
export class FakeMeterNode extends FakeNode {
  readonly port = new FakePort();
  /** The node connected to each input. */
  readonly inputs = new Map<number, FakeNode>();
}

export class FakeAudioContext extends EventTarget {
  readonly sampleRate = 48000;
  readonly destination = new FakeNode();
  readonly listener = {
    positionX: new FakeParam(5),
    positionY: new FakeParam(5),
    positionZ: new FakeParam(5),
    forwardX: new FakeParam(),
    forwardY: new FakeParam(),
    forwardZ: new FakeParam(),
    upX: new FakeParam(),
    upY: new FakeParam(),
    upZ: new FakeParam(),
  };
  state = 'suspended';
  resumes = 0;
  closed = false;
  readonly gains: FakeGain[] = [];
  readonly panners: FakePanner[] = [];
  readonly analysers: FakeAnalyser[] = [];
  readonly oscillators: FakeOscillator[] = [];
  readonly sources: (FakeNode & { stream: unknown })[] = [];
  readonly streamDestinations: (FakeNode & { stream: object })[] = [];

  async resume(): Promise<void> {
    this.resumes++;
    this.setState('running');
  }
  closeCalls = 0;
  async close(): Promise<void> {
    // A real context rejects a second close.
    if (this.closed) throw new DOMException('already closed', 'InvalidStateError');
    this.closeCalls++;
    this.closed = true;
    this.setState('closed');
  }
  /** Changes the state and fires `statechange`, as the engine does. */
  setState(state: string): void {
    this.state = state;
    this.dispatchEvent(new Event('statechange'));
  }
  createGain(): FakeGain {
    return push(this.gains, new FakeGain());
  }
  createPanner(): FakePanner {
    return push(this.panners, new FakePanner());
  }
  createAnalyser(): FakeAnalyser {
    return push(this.analysers, new FakeAnalyser());
  }
  createOscillator(): FakeOscillator {
    return push(this.oscillators, new FakeOscillator());
  }
  createMediaStreamSource(stream: unknown): FakeNode & { stream: unknown } {
    return push(this.sources, Object.assign(new FakeNode(), { stream }));
  }
  createMediaStreamDestination(): FakeNode & { stream: object } {
    const track = { kind: 'audio' };
    const stream = { getAudioTracks: () => [track] };
    return push(this.streamDestinations, Object.assign(new FakeNode(), { stream }));
  }
}

/** A context of Chromium 110+, which chooses its own output device. */
export class FakeSinkContext extends FakeAudioContext {
  readonly sinkIds: string[] = [];
  sinkError: unknown = undefined;
  async setSinkId(id: string): Promise<void> {
    if (this.sinkError !== undefined) throw this.sinkError;
    this.sinkIds.push(id);
  }
}

function push<T>(list: T[], item: T): T {
  list.push(item);
  return item;
}

/** Treats a fake as the browser type the code under test expects. */
export function asReal<T>(fake: unknown): T {
  return fake as T;
}
