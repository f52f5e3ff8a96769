#include "builder.hpp"

namespace quorvane::shell {

namespace {
// Answers come back as JSON text {"ok", "value" | "error"}; a failure rejects
// the promise with the message as a plain string. A file read for the page
// answers {"ok", "payload", "size", "kind"} instead: the shell has handed the
// file itself to the web process under the payload's ticket, and the shell's
// extension there gives it once, to this run's key, as a Uint8Array or as
// text (which the shell has refused unless the whole file is UTF-8). Events
// arrive through __QUORVANE_DELIVER__ with their payload as JSON text, in
// emission order.
constexpr const char* kBridge = R"js((() => {
  if (window.__QUORVANE__) return;
  // WebKit's match patterns ignore the port: the bridge itself keeps to the
  // top frame of the one origin the window shows.
  if (window.top !== window || window.location.origin !== @ORIGIN@) return;
  const key = "@KEY@";
  const channel = window.webkit.messageHandlers.quorvane;
  // Taken before any page script runs: a page that later replaces
  // postMessage must not be handed the key.
  const post = channel.postMessage.bind(channel);
  const listeners = new Map();
  let nextListenerId = 1;

  // Defined by the shell's extension before any script of the document runs,
  // neither writable nor configurable.
  const takeFile = window.__QUORVANE_TAKE_FILE__;

  function receive(answer) {
    return new Promise((resolve, reject) => {
      const fail = (why) => reject("failed to receive the file from the shell: " + why);
      if (typeof takeFile !== "function") return fail("its web extension is not loaded");
      takeFile(key, answer.payload, (error, value) => {
        if (typeof error === "string") return fail(error);
        if (answer.kind === "text") return resolve(value);
        if (!(value instanceof Uint8Array) || value.length !== answer.size)
          return fail("the file arrived incomplete");
        resolve(value);
      });
    });
  }

  function invoke(command, args) {
    return post({ key, command: String(command), args: args === undefined ? {} : args })
      .then((text) => {
        const answer = JSON.parse(text);
        if (!answer.ok) throw answer.error;
        return answer.payload === undefined ? answer.value : receive(answer);
      }, () => {
        throw "invocation refused";
      });
  }

  function unlisten(event, id) {
    const handlers = listeners.get(event);
    if (handlers) {
      handlers.delete(id);
      if (handlers.size === 0) listeners.delete(event);
    }
    return invoke("plugin:event|unlisten", { event, id });
  }

  async function listen(event, handler) {
    const id = nextListenerId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    try {
      await invoke("plugin:event|listen", { event, id });
    } catch (error) {
      listeners.get(event)?.delete(id);
      throw error;
    }
    return () => unlisten(event, id);
  }

  function deliver(event, payloadText) {
    const handlers = listeners.get(event);
    if (!handlers) return;
    const payload = JSON.parse(payloadText);
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, "__QUORVANE__", {
    value: Object.freeze({ invoke, listen, unlisten, emit: (event, payload) => invoke("plugin:event|emit", { event, payload }) }),
  });
  Object.defineProperty(window, "__QUORVANE_DELIVER__", { value: deliver });
})();
)js";
}  // namespace

std::string bridge_script(const std::string& key, const std::string& origin) {
    std::string script = kBridge;
    script.replace(script.find("@ORIGIN@"), 8, nlohmann::json(origin).dump());
    script.replace(script.find("@KEY@"), 5, key);
    return script;
}

std::string window_start_url(const AppConfig& config, const WindowConfig& window) {
    if (config.use_dev_url)
        return config.dev_url;
    if (window.url.find("://") != std::string::npos)
        return window.url;
    // The landing page is the origin's root, so the web client starts on "/".
    if (window.url.empty() || window.url == "index.html" || window.url == "/index.html") {
        return std::string(kLocalOrigin) + "/";
    }
    return std::string(kLocalOrigin) + (window.url.front() == '/' ? "" : "/") + window.url;
}

std::string origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, url.find_first_of("/?#", scheme_end + 3)));
}

}  // namespace quorvane::shell
