// The page's only way to the native side: named commands through the WebKit
// message handler "lumora" (with reply) and named events that the shell delivers
// by calling window.__lumoraDispatchEvent in every loaded window.

export type CommandArgs = Record<string, unknown>;
export type EventHandler = (payload: unknown) => void | Promise<void>;
export type Unlisten = () => void;

interface ReplyMessageHandler {
  postMessage(message: { cmd: string; args: CommandArgs }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { lumora?: ReplyMessageHandler; lumoraReady?: { postMessage(message: null): void } } };
    __lumoraDispatchEvent?: (event: string, payload: unknown) => void;
    __lumoraWindowLabel?: string;
    __trayStatus?: (status: string) => void;
    __trayNavigate?: (page: string) => void;
  }
}

export const BRIDGE_UNAVAILABLE = 'native bridge is not available';

// WebKit delivers a rejected reply as an Error; callers compare and show the
// native text itself, so it is unwrapped back to the plain string.
function rejectionText(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  if (typeof reason === 'string') return reason;
  return String(reason);
}

export async function invoke<T = unknown>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.lumora;
  if (!handler) throw BRIDGE_UNAVAILABLE;
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (reason) {
    throw rejectionText(reason);
  }
}

const handlers = new Map<string, Set<EventHandler>>();

function reportHandlerFailure(event: string, error: unknown): void {
  console.error(`[events] handler of "${event}" failed:`, error);
}

function dispatchNativeEvent(event: string, payload: unknown): void {
  const registered = handlers.get(event);
  if (!registered) return;
  // A copy, so that a handler that unsubscribes does not disturb this delivery.
  for (const handler of [...registered]) {
    try {
      const result = handler(payload);
      if (result instanceof Promise) result.catch((error) => reportHandlerFailure(event, error));
    } catch (error) {
      reportHandlerFailure(event, error);
    }
  }
}

window.__lumoraDispatchEvent = dispatchNativeEvent;

export async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
  let registered = handlers.get(event);
  if (!registered) {
    registered = new Set();
    handlers.set(event, registered);
  }
  // Wrapped so that the same function subscribed twice is delivered twice and
  // each unsubscribe removes only its own registration.
  const entry: EventHandler = (payload) => handler(payload);
  registered.add(entry);
  return () => {
    registered.delete(entry);
  };
}

// Tells the native side that this page's event handlers are in place: the events
// it kept for the page while it loaded are delivered after this.
export function announceListening(): void {
  window.webkit?.messageHandlers?.lumoraReady?.postMessage(null);
}
