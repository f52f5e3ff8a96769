// Runs in a window the test page opened: tells the opener what this window
// can reach of the shell. WebKit hands a popup the opener's message channel,
// but without the bridge's key nothing sent through it is carried out.
(async () => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.quorvane;
  let invoke = "no channel";
  if (channel) {
    invoke = await channel.postMessage({ command: "plugin:app|version", args: {} }).then(
      (answer) => "answered " + answer,
      () => "refused",
    );
  }
  window.opener.postMessage({ popup: window.location.origin, bridge: typeof window.__QUORVANE__, take_file: typeof window.__QUORVANE_TAKE_FILE__, invoke }, "*");
})();
