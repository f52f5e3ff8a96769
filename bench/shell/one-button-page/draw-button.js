// The least a page's code can do to draw its first control: put its own
// button in place of the one the markup arrived with, as the web client does.
document.querySelector("button").replaceWith(Object.assign(document.createElement("button"), { type: "button", textContent: "Log in" }));
