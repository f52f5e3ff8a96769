// Runs on an origin other than the window's: reports whether the bridge is here.
window.location.replace("quorvane://localhost/report.html?bridge=" + typeof window.__QUORVANE__ + "&origin=" + encodeURIComponent(window.location.origin));
