// Listens to "scan_progress", runs one scan through the real bridge and
// writes what it saw into Downloads/scan-command-results.json.
(async () => {
  const q = window.__QUORVANE__;
  const results = { events: [] };
  let answered = false;
  await q.listen("scan_progress", (event) => {
    results.events.push({ payload: event.payload, keys: Object.keys(event.payload), after_answer: answered });
  });
  try {
    results.answer = { ok: true, value: await q.invoke("run_kestrin_usb_test") };
  } catch (error) {
    results.answer = { ok: false, error, type: typeof error };
  }
  answered = true;
  results.events_before_answer = results.events.length;
  // Anything still on its way would arrive now; nothing may.
  await new Promise((resolve) => setTimeout(resolve, 500));
  await q.invoke("plugin:fs|write_file", {
    path: "scan-command-results.json",
    base_dir: "download",
    contents: JSON.stringify(results),
  });
  document.getElementById("status").textContent = "done";
})().catch((error) => {
  document.getElementById("status").textContent = "failed: " + error;
});
