// The stand-in bridge for unit tests, with answers set per command.
import { installStandInBridge, type BridgeCall, type BridgeReply } from '../../tests/support/standin-bridge.js';

type Responder = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: BridgeCall[];
  // A plain value, or a function of the arguments (which may answer a promise).
  answer(cmd: string, value: unknown): FakeBridge;
  fail(cmd: string, text: string): FakeBridge;
  callsOf(cmd: string): Array<Record<string, unknown>>;
  emit(event: string, payload?: unknown): void;
}

export function installFakeBridge(): FakeBridge {
  const responders = new Map<string, Responder | { error: string }>();
  const calls = installStandInBridge(window, async (cmd, args): Promise<BridgeReply> => {
    const responder = responders.get(cmd);
    if (responder === undefined) return undefined;
    if (typeof responder !== 'function') return responder;
    return { result: await responder(args) };
  });
  const bridge: FakeBridge = {
    calls,
    answer(cmd, value) {
      responders.set(cmd, typeof value === 'function' ? (value as Responder) : () => value);
      return bridge;
    },
    fail(cmd, text) {
      responders.set(cmd, { error: text });
      return bridge;
    },
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    emit(event, payload = null) {
      window.__lumoraDispatchEvent?.(event, payload);
    },
  };
  return bridge;
}

// A promise with its resolve and reject at hand, for answers that arrive late.
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Lets every pending promise chain run.
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i += 1) await Promise.resolve();
}
