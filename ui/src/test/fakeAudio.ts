// A recording AudioContext: what each sound builds and schedules.
type Automation = [method: string, value: number, time: number];

class FakeParam {
  automation: Automation[] = [];
  setValueAtTime(value: number, time: number) {
    this.automation.push(['set', value, time]);
  }
  linearRampToValueAtTime(value: number, time: number) {
    this.automation.push(['linear', value, time]);
  }
  exponentialRampToValueAtTime(value: number, time: number) {
    this.automation.push(['exponential', value, time]);
  }
}

class FakeNode {
  connections: unknown[] = [];
  connect(target: unknown) {
    this.connections.push(target);
    return target;
  }
}

export class FakeOscillator extends FakeNode {
  type = 'sine';
  frequency = new FakeParam();
  started?: number;
  stopped?: number;
  start(time: number) {
    this.started = time;
  }
  stop(time: number) {
    this.stopped = time;
  }
}

export class FakeGain extends FakeNode {
  gain = new FakeParam();
}

export class FakeAudioContext {
  static created: FakeAudioContext[] = [];
  static startState: AudioContextState = 'running';
  currentTime = 10;
  state: AudioContextState = FakeAudioContext.startState;
  destination = { destination: true };
  oscillators: FakeOscillator[] = [];
  gains: FakeGain[] = [];
  resumed = 0;
  closed = false;
  constructor() {
    FakeAudioContext.created.push(this);
  }
  createOscillator() {
    const node = new FakeOscillator();
    this.oscillators.push(node);
    return node;
  }
  createGain() {
    const node = new FakeGain();
    this.gains.push(node);
    return node;
  }
  resume() {
    this.resumed += 1;
    this.state = 'running';
    return Promise.resolve();
  }
  close() {
    this.closed = true;
    return Promise.resolve();
  }
}

export function installFakeAudio(): typeof FakeAudioContext {
  FakeAudioContext.created = [];
  FakeAudioContext.startState = 'running';
  globalThis.AudioContext = FakeAudioContext as unknown as typeof AudioContext;
  return FakeAudioContext;
}
