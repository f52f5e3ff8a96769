// Times one scan through the real bridge: invoke to resolution, and for every
// "scan_progress" event the wall-clock time between the sample's reading
// (its timestamp_ms) and the event reaching this page. Writes the figures
// into Downloads/scan-command-bench.json; just before invoking, it writes
// Downloads/scan-command-bench-started.
(async () => {
  const q = window.__QUORVANE__;
  const wallClockMs = () => performance.timeOrigin + performance.now();
  const latencies = [];
  const sampleTimes = [];
  let answeredAt = null;
  let eventsAfterAnswer = 0;
  await q.listen("scan_progress", (event) => {
    latencies.push(wallClockMs() - event.payload.timestamp_ms);
    sampleTimes.push(event.payload.timestamp_ms);
    if (answeredAt !== null) eventsAfterAnswer += 1;
  });
  // The benchmark starts its bare loop of the same waits when this file appears.
  await q.invoke("plugin:fs|write_file", { path: "scan-command-bench-started", base_dir: "download", contents: "" });
  const startedWallClock = wallClockMs();
  const started = performance.now();
  let answer;
  try {
    const value = await q.invoke("run_kestrin_usb_test");
    answer = { ok: true, samples: value.matrix.flat(2).length };
  } catch (error) {
    answer = { ok: false, error: String(error) };
  }
  answeredAt = performance.now();
  await new Promise((resolve) => setTimeout(resolve, 300));
  const results = {
    invoke_to_answer_ms: answeredAt - started,
    latencies_ms: latencies,
    // Where the time went: invoke to the first reading, first to last reading
    // (the scan thread's own pace), last reading to the answer at the page.
    invoke_to_first_sample_ms: sampleTimes.length ? sampleTimes[0] - startedWallClock : null,
    first_to_last_sample_ms: sampleTimes.length ? sampleTimes[sampleTimes.length - 1] - sampleTimes[0] : null,
    events_after_answer: eventsAfterAnswer,
    answer,
  };
  await q.invoke("plugin:fs|write_file", {
    path: "scan-command-bench.json",
    base_dir: "download",
    contents: JSON.stringify(results),
  });
  document.getElementById("status").textContent = "done";
})().catch((error) => {
  document.getElementById("status").textContent = "failed: " + error;
});
