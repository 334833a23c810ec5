// The native engine's side of a call, run as its own process (the build's
// lumora_native_peer, named by LUMORA_NATIVE_PEER): it offers a tone and a
// 640x480 test picture and speaks JSON lines (tests/media/native_peer_main.cpp).
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export const NATIVE_PEER = process.env.LUMORA_NATIVE_PEER;

export function startNativePeer() {
  const child = spawn(NATIVE_PEER, [], {
    stdio: ['pipe', 'pipe', 'inherit'],
    // GStreamer keeps allocations for the process's life: no leak report at exit.
    env: { ...process.env, ASAN_OPTIONS: 'detect_leaks=0' },
  });
  const lines = [];
  const waiters = new Set();
  const listeners = [];
  createInterface({ input: child.stdout }).on('line', (text) => {
    const line = JSON.parse(text);
    lines.push(line);
    for (const listener of listeners) listener(line);
    for (const waiter of waiters) waiter();
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));

  // The first line (from `from` on) that has the member, within the time.
  const next = (member, from = 0, timeoutMs = 30_000) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const found = lines.slice(from).find((line) => member in line);
        if (found === undefined) return;
        waiters.delete(check);
        clearTimeout(timer);
        if (found.error) reject(new Error(found.error));
        else resolve(found[member]);
      };
      const timer = setTimeout(() => {
        waiters.delete(check);
        reject(new Error(`the native peer told no ${member}: ${JSON.stringify(lines.slice(-3))}`));
      }, timeoutMs);
      waiters.add(check);
      check();
    });

  return {
    send: (line) => child.stdin.write(`${JSON.stringify(line)}\n`),
    next,
    // Every line from the first on: the engine tells its candidates as soon as it
    // has made its offer, before a test may have started to listen.
    onLine: (listener) => {
      for (const line of lines) listener(line);
      listeners.push(listener);
    },
    // What its engine received so far.
    stats: async () => {
      const from = lines.length;
      child.stdin.write('{"stats":true}\n');
      return next('stats', from);
    },
    exited,
    kill: () => child.kill(),
  };
}
