// A stand-in for the shell's page bridge, installed exactly where the real one
// is: window.webkit.messageHandlers.lumora with replies. It records every
// invocation and answers through `answer(cmd, args)`, which gives
// {result}, {error} or undefined (an unknown command). Rejections arrive as
// Error objects, as WebKit delivers them. Self-contained, so that a browser
// test can inject its source as an init script.
export function installStandInBridge(target, answer) {
  const calls = [];
  const postMessage = (message) => {
    calls.push(JSON.parse(JSON.stringify(message)));
    return Promise.resolve()
      .then(() => answer(message.cmd, message.args))
      .then((reply) => {
        if (reply === undefined) throw new Error(`unknown command ${message.cmd}`);
        if ('error' in reply) throw new Error(reply.error);
        return reply.result === undefined ? null : reply.result;
      });
  };
  target.webkit = { messageHandlers: { lumora: { postMessage } } };
  target.__bridgeCalls = calls;
  return calls;
}
