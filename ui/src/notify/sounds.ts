// Short synthesised sounds. Each has its own audio context, closed after the
// sound has ended; a context that cannot be made or played is dropped.

type Build = (context: AudioContext, t: number) => void;

function play(closeAfterMs: number, build: Build): void {
  let context: AudioContext;
  try {
    context = new AudioContext();
  } catch {
    return;
  }
  try {
    // A context made outside a user gesture may start suspended.
    if (context.state === 'suspended') context.resume().catch(() => {});
    build(context, context.currentTime);
  } catch {
    // No audio output: the sound is dropped.
  }
  setTimeout(() => {
    context.close().catch(() => {});
  }, closeAfterMs);
}

function outputGain(context: AudioContext): GainNode {
  const gain = context.createGain();
  gain.connect(context.destination);
  return gain;
}

function oscillator(context: AudioContext, type: OscillatorType, frequency: number, t: number): OscillatorNode {
  const node = context.createOscillator();
  node.type = type;
  node.frequency.setValueAtTime(frequency, t);
  return node;
}

function run(node: OscillatorNode, into: AudioNode, start: number, stop: number): void {
  node.connect(into);
  node.start(start);
  node.stop(stop);
}

export function playMessageSound(): void {
  play(600, (context, t) => {
    const gain = outputGain(context);
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(0.25, t + 0.01);
    gain.gain.exponentialRampToValueAtTime(0.001, t + 0.4);
    run(oscillator(context, 'sine', 880, t), gain, t, t + 0.15);
    run(oscillator(context, 'sine', 1320, t + 0.08), gain, t + 0.08, t + 0.4);
  });
}

export function playSentSound(): void {
  play(200, (context, t) => {
    const gain = outputGain(context);
    gain.gain.setValueAtTime(0.12, t);
    gain.gain.exponentialRampToValueAtTime(0.001, t + 0.09);
    const tone = oscillator(context, 'sine', 1100, t);
    tone.frequency.exponentialRampToValueAtTime(500, t + 0.07);
    run(tone, gain, t, t + 0.1);
  });
}

// A sine glide from 660 Hz used by the presence sounds.
function glide(to: number, glideEnd: number, peak: number, fadeEnd: number, stop: number, closeAfterMs: number) {
  play(closeAfterMs, (context, t) => {
    const gain = outputGain(context);
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(peak, t + 0.02);
    gain.gain.exponentialRampToValueAtTime(0.001, t + fadeEnd);
    const tone = oscillator(context, 'sine', 660, t);
    tone.frequency.linearRampToValueAtTime(to, t + glideEnd);
    run(tone, gain, t, t + stop);
  });
}

export function playOnlineSound(): void {
  glide(990, 0.2, 0.1, 0.35, 0.4, 600);
}

export function playOfflineSound(): void {
  glide(440, 0.18, 0.07, 0.3, 0.35, 500);
}

export function playNudgeSound(): void {
  play(600, (context, t) => {
    const gain = outputGain(context);
    gain.gain.setValueAtTime(0, t);
    gain.gain.linearRampToValueAtTime(0.18, t + 0.01);
    gain.gain.setValueAtTime(0.18, t + 0.35);
    gain.gain.exponentialRampToValueAtTime(0.001, t + 0.45);
    const buzz = oscillator(context, 'sawtooth', 110, t);
    const hum = oscillator(context, 'square', 87, t);
    const wobble = oscillator(context, 'sine', 18, t);
    const depth = context.createGain();
    depth.gain.setValueAtTime(20, t);
    wobble.connect(depth);
    depth.connect(buzz.frequency);
    run(buzz, gain, t, t + 0.45);
    run(hum, gain, t, t + 0.45);
    wobble.start(t);
    wobble.stop(t + 0.45);
  });
}
