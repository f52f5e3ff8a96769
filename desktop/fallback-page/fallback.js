// Shows the version the shell reports, which also proves the bridge works.
const target = document.getElementById("version");
if (window.__QUORVANE__) {
  window.__QUORVANE__
    .invoke("plugin:app|version")
    .then((version) => { target.textContent = version; })
    .catch((error) => { target.textContent = String(error); });
} else {
  target.textContent = "unknown";
}
