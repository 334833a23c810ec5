// The fuzz loop of the message markup (see docs/fuzzing.md): random texts made
// by mutating the corpus with the markup's own marks, each checked by
// checkMarkupText on a worker thread that the main thread watches. Most inputs
// are short, where the pattern reader is the reference; every `--long-every`th
// is a short one repeated to `--long-length` characters, where only time tells.
// An input
// that throws is written to the found folder as crash-<hash>; one that runs past
// the time-out (a reader whose time grows faster than the text) as
// timeout-<hash>, and the loop stops with exit code 1 either way.
//
// Bundled into one module first (docs/fuzzing.md), which the worker loads again:
//   node markup_text_fuzzer.mjs --runs 10000000 --timeout 15000 --max-length 256 \
//     --long-every 10000 --long-length 320000 --seed 1 FOUND_DIR CORPUS_DIR...
import { createHash } from 'node:crypto';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isMainThread, parentPort, Worker, workerData } from 'node:worker_threads';

interface Options {
  runs: number;
  timeoutMs: number;
  maxLength: number;
  longEvery: number;
  longLength: number;
  seed: number;
  found: string;
  corpus: string[];
}

// Pieces the mutations insert: the marks of the markup and the characters
// around which its readers decide.
const MARKS = [
  '```',
  '`',
  '**',
  '*',
  '~~',
  '~',
  '> ',
  '# ',
  '## ',
  '### ',
  '- ',
  '+ ',
  '1. ',
  '12. ',
  '\n',
  ' ',
  '\r',
  '\u2028',
  'https://a.example/p.png?x',
  'http://',
  'data:image/',
  'a',
  'б',
  '<b>',
];

// A small fixed-seed generator, so that a run can be repeated.
function generator(seed: number) {
  let state = seed >>> 0 || 1;
  return (below: number) => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) % below;
  };
}

function mutate(input: string, random: (below: number) => number, maxLength: number): string {
  let text = input;
  const steps = 1 + random(8);
  for (let step = 0; step < steps; step += 1) {
    const at = random(text.length + 1);
    switch (random(5)) {
      case 0:
      case 1:
        text = text.slice(0, at) + MARKS[random(MARKS.length)] + text.slice(at);
        break;
      case 2:
        text = text.slice(0, at) + text.slice(at + 1 + random(8));
        break;
      case 3: {
        // A long run of one mark: the shapes that make backtracking readers slow.
        const mark = MARKS[random(MARKS.length)];
        text = text.slice(0, at) + mark.repeat(1 + random(maxLength / mark.length)) + text.slice(at);
        break;
      }
      default: {
        const from = random(text.length + 1);
        text = text.slice(0, at) + text.slice(from, from + random(64)) + text.slice(at);
      }
    }
  }
  return text.slice(0, maxLength);
}

function readCorpus(folders: readonly string[]): string[] {
  const inputs: string[] = [];
  for (const folder of folders)
    for (const name of readdirSync(folder).sort()) inputs.push(readFileSync(join(folder, name), 'utf8'));
  return inputs.length > 0 ? inputs : [''];
}

function parseOptions(argv: readonly string[]): Options {
  const options: Options = {
    runs: 1_000_000,
    timeoutMs: 15_000,
    maxLength: 256,
    longEvery: 10_000,
    longLength: 320_000,
    seed: 1,
    found: '',
    corpus: [],
  };
  const folders: string[] = [];
  for (let i = 0; i < argv.length; i += 1) {
    const value = () => Number(argv[++i]);
    if (argv[i] === '--') continue;
    else if (argv[i] === '--runs') options.runs = value();
    else if (argv[i] === '--timeout') options.timeoutMs = value();
    else if (argv[i] === '--max-length') options.maxLength = value();
    else if (argv[i] === '--long-every') options.longEvery = value();
    else if (argv[i] === '--long-length') options.longLength = value();
    else if (argv[i] === '--seed') options.seed = value();
    else folders.push(argv[i]);
  }
  [options.found = '', ...options.corpus] = folders;
  if (!options.found || options.corpus.length === 0) throw new Error('usage: [options] FOUND_DIR CORPUS_DIR...');
  return options;
}

// What the worker shares with its watcher: the count of finished inputs and the
// input being checked, so that a hung one can still be written out.
const INPUT_BYTES = 1 << 22;

async function fuzzOnWorker() {
  const { options, counter, input } = workerData as { options: Options; counter: Int32Array; input: Uint8Array };
  // The page's bridge module names the window when it loads; there is none here.
  Object.assign(globalThis, { window: globalThis });
  const { checkMarkupText } = await import('./markupTextCheck');
  const corpus = readCorpus(options.corpus);
  const random = generator(options.seed);
  const encoder = new TextEncoder();
  const lengthView = new DataView(input.buffer, 0, 4);
  for (let run = 0; run < options.runs; run += 1) {
    let text = run < corpus.length ? corpus[run] : mutate(corpus[random(corpus.length)], random, options.maxLength);
    if (run % options.longEvery === options.longEvery - 1 && text !== '')
      text = text.repeat(Math.ceil(options.longLength / text.length)).slice(0, options.longLength);
    const { written = 0 } = encoder.encodeInto(text, input.subarray(4));
    lengthView.setUint32(0, written);
    try {
      checkMarkupText(text);
    } catch (error) {
      parentPort?.postMessage({ kind: 'crash', text, message: String(error) });
      return;
    }
    Atomics.store(counter, 0, run + 1);
  }
  parentPort?.postMessage({ kind: 'done' });
}

function writeFinding(folder: string, kind: string, text: string): string {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, `${kind}-${createHash('sha1').update(text).digest('hex')}`);
  writeFileSync(path, text);
  return path;
}

function watch(options: Options) {
  const counter = new Int32Array(new SharedArrayBuffer(4));
  const input = new Uint8Array(new SharedArrayBuffer(INPUT_BYTES + 4));
  const worker = new Worker(new URL(import.meta.url), { workerData: { options, counter, input } });
  const started = Date.now();
  let lastCount = -1;
  // The time-out counts the process's CPU time (the watching thread takes next
  // to none), not the clock: under `nice` on a busy machine an input may wait
  // far longer for a core than it takes to read.
  const cpuMs = () => {
    const { user, system } = process.cpuUsage();
    return (user + system) / 1000;
  };
  let lastChange = cpuMs();
  let lastReport = Date.now();
  const report = (done: number) => console.log(`#${done} executions, ${Math.round(done / ((Date.now() - started) / 1000))}/s`);
  const timer = setInterval(
    () => {
      const done = Atomics.load(counter, 0);
      if (done !== lastCount) {
        lastCount = done;
        lastChange = cpuMs();
      } else if (cpuMs() - lastChange > options.timeoutMs) {
        const length = new DataView(input.buffer, 0, 4).getUint32(0);
        const text = new TextDecoder().decode(input.slice(4, 4 + length));
        console.error(`slow input (over ${options.timeoutMs} ms of CPU time): ${writeFinding(options.found, 'timeout', text)}`);
        process.exit(1);
      }
      if (Date.now() - lastReport > 60_000) {
        lastReport = Date.now();
        report(done);
      }
    },
    Math.max(50, options.timeoutMs / 10),
  );
  worker.on('message', (message: { kind: string; text?: string; message?: string }) => {
    if (message.kind === 'crash') {
      console.error(`${message.message}\n${writeFinding(options.found, 'crash', message.text ?? '')}`);
      process.exit(1);
    }
    if (message.kind !== 'done') return;
    clearInterval(timer);
    report(Atomics.load(counter, 0));
    process.exit(0);
  });
  worker.on('exit', (code) => {
    console.error(`the fuzzing worker stopped (exit code ${code}) after ${Atomics.load(counter, 0)} executions`);
    process.exit(1);
  });
  worker.on('error', (error) => {
    console.error(error);
    process.exit(1);
  });
}

if (isMainThread) watch(parseOptions(process.argv.slice(2)));
else void fuzzOnWorker();
