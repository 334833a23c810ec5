// Pages that talk to each other as two or more instances of the program would:
// what one page's bridge is asked to send to a key arrives at that key's page
// as the native event the service's frame would become. Every page's peer
// connections are kept in window.__peerConnections, for their statistics.

// Installed in each page after it has loaded: the relayed commands go to the
// test instead of the stand-in's fixtures, and are recorded like the others.
function relayCommands(relayed) {
  const bridge = window.webkit.messageHandlers.lumora;
  const answerFromFixtures = bridge.postMessage;
  bridge.postMessage = (message) => {
    if (!relayed.includes(message.cmd)) return answerFromFixtures(message);
    window.__bridgeCalls.push(JSON.parse(JSON.stringify(message)));
    return window.__relay(message.cmd, message.args).then((reply) => {
      if (reply && reply.error) throw new Error(reply.error);
      return null;
    });
  };
  const Original = window.RTCPeerConnection;
  window.__peerConnections = [];
  window.RTCPeerConnection = class extends Original {
    constructor(...args) {
      super(...args);
      window.__peerConnections.push(this);
    }
  };
}

export const dispatchTo = (page, event, payload) =>
  page.evaluate(([name, body]) => window.__lumoraDispatchEvent(name, body), [event, payload]);

// Joins the pages by their keys: `route(fromKey, cmd, args)` answers
// [{to, event, payload}] deliveries, or {error} to fail the command.
// A page's commands are delivered one after another in the order it sent them,
// as the service relays the frames of one connection.
export async function relayBetween(pagesByKey, commands, route) {
  for (const [key, page] of pagesByKey) {
    let previous = Promise.resolve();
    const relayOne = async (cmd, args) => {
      const routed = await route(key, cmd, args);
      if (routed && !Array.isArray(routed)) return routed;
      for (const { to, event, payload } of routed ?? []) {
        const target = pagesByKey.get(to);
        if (target) await dispatchTo(target, event, payload).catch(() => {});
      }
      return null;
    };
    await page.context().exposeBinding('__relay', (_source, cmd, args) => {
      const result = previous.then(() => relayOne(cmd, args));
      previous = result.catch(() => {});
      return result;
    });
    await page.evaluate(relayCommands, commands);
  }
}

// The inbound RTP statistics of the page's live connections, by kind.
export const inboundStats = (page, kind) =>
  page.evaluate(async (wanted) => {
    const found = [];
    for (const connection of window.__peerConnections) {
      if (connection.connectionState === 'closed') continue;
      const report = await connection.getStats();
      report.forEach((entry) => {
        if (entry.type === 'inbound-rtp' && entry.kind === wanted) found.push(entry);
      });
    }
    return found.map((entry) => ({
      packets: entry.packetsReceived ?? 0,
      energy: entry.totalAudioEnergy ?? 0,
      frames: entry.framesDecoded ?? 0,
    }));
  }, kind);

// Waits until the page's statistics satisfy the test, polling from outside.
export async function waitForStats(page, kind, test, what, timeoutMs = 30_000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await inboundStats(page, kind);
    if (test(last)) return last;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
  throw new Error(`${what}: ${JSON.stringify(last)}`);
}

export const sum = (stats, field) => stats.reduce((total, entry) => total + entry[field], 0);
