// Reads the files the benchmark names, one step at a time: it says it is
// ready, waits for the benchmark's go (given once the shell's memory has been
// noted), reads, and writes how long the read took and what arrived.
(async () => {
  const q = window.__QUORVANE__;
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const at = (name) => ({ path: "fs-bench/" + name, base_dir: "download" });
  const write = (name, text) => q.invoke("plugin:fs|write_file", { ...at(name), contents: text });
  const waitFor = async (name) => {
    while (!(await q.invoke("plugin:fs|exists", at(name)))) await sleep(20);
  };
  await waitFor("plan.json");
  const plan = JSON.parse(await q.invoke("plugin:fs|read_text_file", at("plan.json")));
  for (const [i, step] of plan.entries()) {
    await write(`ready-${i}`, "");
    await waitFor(`go-${i}`);
    const started = performance.now();
    let result;
    try {
      const value = await q.invoke(step.command, at(step.file));
      const ms = performance.now() - started;
      result = { ok: true, ms, type: Object.prototype.toString.call(value), length: value.length };
    } catch (error) {
      result = { ok: false, error: String(error) };
    }
    await write(`done-${i}`, JSON.stringify(result));
  }
  document.getElementById("status").textContent = "done";
})().catch((error) => {
  document.getElementById("status").textContent = "failed: " + error;
});
