// Writes what the other-port probe saw into Downloads/port-probe.json.
(async () => {
  const query = new URLSearchParams(window.location.search);
  const text = JSON.stringify({ bridge: query.get("bridge"), take_file: query.get("take_file"), origin: query.get("origin") });
  await window.__QUORVANE__.invoke("plugin:fs|write_file", { path: "port-probe.json", base_dir: "download", data: btoa(text) });
})();
