// Runs on an origin other than the window's: reports whether the bridge, or
// the file hand-over it uses, is here.
window.location.replace("quorvane://localhost/report.html?bridge=" + typeof window.__QUORVANE__ + "&take_file=" + typeof window.__QUORVANE_TAKE_FILE__ + "&origin=" + encodeURIComponent(window.location.origin));
