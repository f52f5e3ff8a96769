// Runs a set of invocations through the real bridge and writes what it saw
// into Downloads/e2e-results.json for the test to check.
(async () => {
  const q = window.__QUORVANE__;
  const results = { bridge: typeof q };
  const attempt = async (name, run) => {
    try {
      results[name] = { ok: true, value: await run() };
    } catch (error) {
      results[name] = { ok: false, error, type: typeof error };
    }
  };
  const write = (name, text) => {
    const bytes = new TextEncoder().encode(text);
    let binary = "";
    for (const b of bytes) binary += String.fromCharCode(b);
    return q.invoke("plugin:fs|write_file", { path: name, base_dir: "download", data: btoa(binary) });
  };

  // A file the page opens stays open only as long as the page: the first
  // load opens one and loads the page again, which tries the old number.
  const heldRid = new URLSearchParams(window.location.search).get("held");
  if (heldRid === null) {
    const rid = await q.invoke("plugin:fs|open", { path: "held.txt", base_dir: "download", write: true });
    await q.invoke("plugin:fs|write", { rid, data: btoa("before reload") });
    window.location.replace(window.location.pathname + "?held=" + rid);
    return;
  }
  await attempt("write_after_reload", () => q.invoke("plugin:fs|write", { rid: Number(heldRid), data: btoa(" and after") }));

  results.secure_context = window.isSecureContext && !!(window.crypto && window.crypto.subtle);
  results.origin = window.location.origin;
  await attempt("title", () => q.invoke("plugin:window|title"));
  await attempt("version", () => q.invoke("plugin:app|version"));
  await attempt("name", () => q.invoke("plugin:app|name"));
  await attempt("scan", () => q.invoke("run_kestrin_usb_test"));
  await attempt("scan_trailing_blank", () => q.invoke("run_kestrin_usb_test "));
  await attempt("scan_case", () => q.invoke("Run_kestrin_usb_test"));
  await attempt("not_allowed", () => q.invoke("plugin:fs|remove", { path: "x" }));
  await attempt("http", () => q.invoke("plugin:http|fetch", {}));
  await attempt("tray", () => q.invoke("plugin:tray|new", {}));
  await attempt("updater_install", () => q.invoke("plugin:updater|install"));
  await attempt("open_ftp", () => q.invoke("plugin:shell|open", { url: "ftp://files.example.com/x" }));
  const home = await q.invoke("plugin:path|resolve_directory", { directory: "Home" });
  await attempt("write_outside", () =>
    q.invoke("plugin:fs|write_file", { path: home + "/outside.txt", data: btoa("escaped") }));
  await attempt("write_escape", () => write("../escape.txt", "escaped"));
  await attempt("no_key", () => window.webkit.messageHandlers.quorvane.postMessage({ command: "plugin:app|version", args: {} }));

  // A page script that replaces postMessage after the bridge started must
  // not be handed the key, and the bridge keeps working.
  const channel = window.webkit.messageHandlers.quorvane;
  const keysSeen = [];
  channel.postMessage = (message) => {
    keysSeen.push(message && message.key);
    return Promise.reject("intercepted");
  };
  await attempt("replaced_post_message", () => q.invoke("plugin:app|version"));
  delete channel.postMessage;
  results.keys_seen_by_replacement = keysSeen;

  await attempt("hostile_answer", () =>
    q.invoke("plugin:path|normalize", { path: "/x/\"); window.pwned = true; (\"</script>" }));

  await attempt("listen_scan_progress", async () => {
    const unlisten = await q.listen("scan_progress", () => {});
    return typeof unlisten;
  });

  // Events come back in emission order, and a payload made to look like
  // script stays data.
  const received = [];
  await q.listen("e2e-order", (event) => received.push(event.payload));
  const hostile = ["\"); window.pwned = true; (\"", "</script><script>window.pwned = true</script>", "${window.pwned = true}"];
  for (let i = 0; i < 20; ++i) await q.emit("e2e-order", i);
  for (const text of hostile) await q.emit("e2e-order", text);
  const deadline = Date.now() + 5000;
  while (received.length < 20 + hostile.length && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  results.events = received;
  results.pwned = window.pwned === true;

  // The 3D body draws with WebGL.
  results.webgl = (() => {
    const canvas = document.createElement("canvas");
    const gl = canvas.getContext("webgl2") || canvas.getContext("webgl");
    return gl ? gl.getParameter(gl.VERSION) : null;
  })();

  // Files read through the bridge arrive as what they hold: bytes as bytes,
  // text only when it is UTF-8.
  const stored = [0, 1, 127, 128, 200, 255, 0x4a, 0xe9];
  await q.invoke("plugin:fs|write_file", { path: "bytes.bin", base_dir: "download", data: btoa(String.fromCharCode(...stored)) });
  await attempt("read_bytes", async () => {
    const bytes = await q.invoke("plugin:fs|read_file", { path: "bytes.bin", base_dir: "download" });
    return { type: Object.prototype.toString.call(bytes), bytes: [...bytes] };
  });
  await write("text.json", '{"name":"Jos\u00e9 \u20ac \ud834\udd1e"}');
  await attempt("read_text", () => q.invoke("plugin:fs|read_text_file", { path: "text.json", base_dir: "download" }));
  await attempt("read_not_utf8", () => q.invoke("plugin:fs|read_text_file", { path: "bytes.bin", base_dir: "download" }));

  // Files of several megabytes arrive whole and exact: every byte value, and
  // text of four-byte characters behind a byte order mark.
  const fnv1a = (bytes) => {
    let fnv = 0x811c9dc5;
    for (const b of bytes) fnv = Math.imul(fnv ^ b, 0x01000193) >>> 0;
    return fnv;
  };
  while (!(await q.invoke("plugin:fs|exists", { path: "large-text.txt", base_dir: "download" }))) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  await attempt("read_large_bytes", async () => {
    const bytes = await q.invoke("plugin:fs|read_file", { path: "large.bin", base_dir: "download" });
    return { type: Object.prototype.toString.call(bytes), size: bytes.length, fnv1a: fnv1a(bytes) };
  });
  let heldText = "";
  await attempt("read_large_text", async () => {
    const text = await q.invoke("plugin:fs|read_text_file", { path: "large-text.txt", base_dir: "download" });
    heldText = text;
    const bytes = new TextEncoder().encode(text);
    return { type: typeof text, size: bytes.length, fnv1a: fnv1a(bytes), first: text.charCodeAt(0) };
  });
  await attempt("read_mixed_text", async () => {
    const text = await q.invoke("plugin:fs|read_text_file", { path: "mixed-text.txt", base_dir: "download" });
    const bytes = new TextEncoder().encode(text);
    return { size: bytes.length, fnv1a: fnv1a(bytes), held_fnv1a: fnv1a(new TextEncoder().encode(heldText)) };
  });

  // The files reach the page through a function the shell's web extension
  // gives this frame: it answers only to the bridge's key, and a page script
  // cannot put another in its place to catch the key.
  await attempt("take_file", async () => {
    const original = window.__QUORVANE_TAKE_FILE__;
    try { window.__QUORVANE_TAKE_FILE__ = () => {}; } catch (error) { /* read-only */ }
    const answer = await new Promise((resolve) => {
      original("not the key", "no ticket", (error, value) => resolve({ error, value }));
      setTimeout(() => resolve("no answer"), 2000);
    });
    return { type: typeof original, kept: window.__QUORVANE_TAKE_FILE__ === original, answer };
  });

  // The 3D body's model, served from the asset table like every page asset.
  await attempt("body_model", async () => {
    const response = await fetch("/body.glb");
    const bytes = new Uint8Array(await response.arrayBuffer());
    let fnv = 0x811c9dc5;
    for (const b of bytes) fnv = Math.imul(fnv ^ b, 0x01000193) >>> 0;
    return {
      status: response.status,
      content_type: response.headers.get("content-type"),
      size: bytes.length,
      magic: String.fromCharCode(...bytes.subarray(0, 4)),
      fnv1a: fnv,
    };
  });

  // Windows the page opens get no bridge: one of another origin says what it
  // can reach; one of the window's own origin is not shown at all (so
  // neither the bridge nor the key reaches it).
  const reports = [];
  window.addEventListener("message", (event) => reports.push(event.data));
  const remote = window.open("quorvane://localhost:4321/popup.html", "_blank", "width=320,height=240");
  const own = window.open("/popup.html", "_blank", "width=320,height=240");
  const popupDeadline = Date.now() + 4000;
  while (reports.length < 2 && Date.now() < popupDeadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  results.popups = {
    reports,
    own_location: (() => { try { return own.location.href; } catch (error) { return "unreadable"; } })(),
    own_bridge: (() => { try { return typeof own.__QUORVANE__; } catch (error) { return "unreadable"; } })(),
  };
  remote.close();
  own.close();

  await write("e2e-results.json", JSON.stringify(results));
  document.getElementById("status").textContent = "done";

  // Last, the same pages under another port of the same host: WebKit's match
  // patterns ignore the port, so only the bridge's own origin check keeps it
  // (and the key) from that origin. report.html, back on the window's own
  // origin, writes down what the other origin saw.
  window.location.href = "quorvane://localhost:4321/probe.html";
})().catch((error) => {
  document.getElementById("status").textContent = "failed: " + error;
});
