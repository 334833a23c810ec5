// The page's markup on the shapes that made pattern-based readers slow, each
// against an ordinary message of the same length in the same run: reading
// (the scanner), the plain form (previews, toasts, search) and the bubble's
// render to static markup. The markup is TypeScript, so this runs under Node
// rather than Google Benchmark; scripts/bench-markup bundles and runs it.
//
//   scripts/bench-markup [--length 160000] [--repeats 15]
//
// Each figure is the median CPU time of the repeats, after warm-up runs and each
// from a collected heap (the script starts Node with --expose-gc, and with
// --single-threaded-gc so that the CPU time is this thread's work; CPU
// time, as the machine is shared: the clock would count the waits for a core);
// a shape's ratio is its median over the ordinary text's. The same shapes at a
// quarter of the length show how the time grows (a linear reader: about 4×).
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { loadavg } from 'node:os';

interface Options {
  length: number;
  repeats: number;
}

function parseOptions(argv: readonly string[]): Options {
  const options = { length: 160_000, repeats: 15 };
  for (let i = 0; i < argv.length; i += 1) {
    if (argv[i] === '--length') options.length = Number(argv[++i]);
    else if (argv[i] === '--repeats') options.repeats = Number(argv[++i]);
  }
  return options;
}

const cpuMs = () => {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1000;
};

const collectGarbage = () => (globalThis as { gc?: () => void }).gc?.();

// Runs before the measured ones: a new shape of text sends the reader back to
// the JIT's lower tiers, and one warm-up run left the first step measured
// several times slower than the same work inside the next.
const WARM_UPS = 4;

function medianMs(repeats: number, work: () => void): number {
  for (let i = 0; i < WARM_UPS; i += 1) work();
  const times: number[] = [];
  for (let i = 0; i < repeats; i += 1) {
    // Each repeat starts from a collected heap, so none pays for the garbage of
    // the one before (with 40 000 lines of pieces, that alone varied tenfold).
    collectGarbage();
    const started = cpuMs();
    work();
    times.push(cpuMs() - started);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

async function main() {
  const options = parseOptions(process.argv.slice(2));
  // The page's bridge module names the window when it loads; there is none here.
  Object.assign(globalThis, { window: globalThis });
  const { HOSTILE_SHAPES, hostileText, ordinaryText } = await import('../ui/src/markup/hostileTexts');
  const { readMarkup } = await import('../ui/src/markup/scanner');
  const { plainText } = await import('../ui/src/markup/plainText');
  const { renderRichText } = await import('../ui/src/kit/richText');

  const steps = {
    read: (text: string) => void readMarkup(text),
    plain: (text: string) => void plainText(text),
    render: (text: string) =>
      void renderToStaticMarkup(createElement('div', null, renderRichText(text, { loadRemotePictures: false }))),
  };
  type Step = keyof typeof steps;
  const measure = (text: string) =>
    Object.fromEntries(
      (Object.keys(steps) as Step[]).map((step) => [step, medianMs(options.repeats, () => steps[step](text))]),
    ) as Record<Step, number>;

  const quarter = Math.floor(options.length / 4);
  console.log(`load average before: ${loadavg().map((value) => value.toFixed(1)).join(' ')}`);
  const ordinary = measure(ordinaryText(options.length));
  const ordinaryQuarter = measure(ordinaryText(quarter));
  const row = (cells: string[]) => console.log(`| ${cells.join(' | ')} |`);
  const ms = (value: number) => (value < 10 ? value.toFixed(2) : value.toFixed(1));
  const growth = (full: number, small: number) => (small > 0.05 ? (full / small).toFixed(1) : '–');
  row(['shape', 'read ms', '×', 'plain ms', '×', 'render ms', '×', 'read, render for 4× length']);
  row(Array(8).fill('---'));
  row([
    'ordinary message',
    ms(ordinary.read),
    '1',
    ms(ordinary.plain),
    '1',
    ms(ordinary.render),
    '1',
    `${growth(ordinary.read, ordinaryQuarter.read)}, ${growth(ordinary.render, ordinaryQuarter.render)}`,
  ]);
  for (const [name, unit, head] of HOSTILE_SHAPES) {
    const full = measure(hostileText(options.length, unit, head));
    const small = measure(hostileText(quarter, unit, head));
    row([
      name,
      ms(full.read),
      (full.read / ordinary.read).toFixed(2),
      ms(full.plain),
      (full.plain / ordinary.plain).toFixed(2),
      ms(full.render),
      (full.render / ordinary.render).toFixed(2),
      `${growth(full.read, small.read)}, ${growth(full.render, small.render)}`,
    ]);
  }
  console.log(`load average after: ${loadavg().map((value) => value.toFixed(1)).join(' ')}`);
}

await main();
