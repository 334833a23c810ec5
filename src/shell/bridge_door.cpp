/*
 * Holds the two scripts that carry a page's call to the native handler and its answer back. The
 * door wraps a call in a window message with a fresh port; the relay passes it to the handler and
 * posts the result or the error text to that port. The scripts share nothing but these message
 * shapes, so a renamed member has to change in both.
 */
#include "shell/bridge_door.hpp"

#include <string>

namespace lumora {
namespace {

// What the relay answers a call that another frame posted into the main frame.
constexpr const char* frame_refusal = "bridge: only the main frame may call";

// The call is {lumoraBridgeCall: {cmd, args}} with one port for the answer,
// {value} or {error: text}; {lumoraBridgeReady: true} tells that the page
// listens for events.
std::string relay_script_text() {
    // The refusal is inserted between single quotes, so it must hold no single quote, backslash or
    // line break. Starting from Promise.resolve() turns a throw from the handler's postMessage
    // into a rejection, so the caller gets an answer then too.
    return std::string(R"((() => {
  const handler = window.webkit.messageHandlers.lumora;
  const ready = window.webkit.messageHandlers.lumoraReady;
  const refusal = ')") +
           frame_refusal + R"(';
  window.addEventListener('message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object') return;
    if ('lumoraBridgeReady' in data) {
      if (event.source === window && ready) ready.postMessage(null);
      return;
    }
    if (!('lumoraBridgeCall' in data)) return;
    if (event.ports.length !== 1) return;
    const [port] = event.ports;
    if (event.source !== window) {
      port.postMessage({ error: refusal });
      return;
    }
    Promise.resolve()
      .then(() => handler.postMessage(data.lumoraBridgeCall))
      .then(
        (value) => port.postMessage({ value }),
        (reason) => port.postMessage({ error: reason instanceof Error ? reason.message : String(reason) }));
  });
})();)";
}

// Each call has its own channel, so answers that arrive out of order still reach the right
// promise. The test is for the presence of `error`, so an empty error text rejects as well.
const char* const door_script = R"((() => {
  const lumora = Object.freeze({
    postMessage(message) {
      return new Promise((resolve, reject) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = ({ data }) => {
          channel.port1.close();
          if ('error' in data) reject(new Error(data.error));
          else resolve(data.value);
        };
        window.postMessage({ lumoraBridgeCall: message }, '*', [channel.port2]);
      });
    },
  });
  const lumoraReady = Object.freeze({
    postMessage() {
      window.postMessage({ lumoraBridgeReady: true }, '*');
    },
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ lumora, lumoraReady }) }),
  });
})();)";

}  // namespace

const char* bridge_relay_script() {
    // Built on the first call and kept until the program exits, so the returned pointer stays
    // valid.
    static const std::string script = relay_script_text();
    return script.c_str();
}

const char* bridge_door_script() {
    return door_script;
}

}  // namespace lumora
