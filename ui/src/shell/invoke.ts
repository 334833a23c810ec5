// The page's way to the native side: one named command through the WebKit
// message handler "lumora", answered through its reply.

interface ReplyMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = (window as { webkit?: { messageHandlers?: { lumora?: ReplyMessageHandler } } })
    .webkit?.messageHandlers?.lumora;
  if (!handler) throw 'native bridge is not available';
  try {
    return (await handler.postMessage({ cmd, args })) as T;
  } catch (reason) {
    // WebKit rejects with an Error; callers see the native text itself.
    throw reason instanceof Error ? reason.message : String(reason);
  }
}
