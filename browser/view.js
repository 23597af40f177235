// What the popup and the in-page frames share: messages to the background and the words for
// each state of the connection.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;

// Sends a message to the background; a failure comes back as {ok: false, message}.
async function ask(message) {
  try {
    return (await api.runtime.sendMessage(message)) ??
      { ok: false, message: "The extension did not answer. Try again." };
  } catch (error) {
    return { ok: false, message: String(error?.message ?? error) };
  }
}

function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (name === "onclick") node.addEventListener("click", value);
    else if (name === "className") node.className = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) if (child !== null && child !== undefined) node.append(child);
  return node;
}

function button(label, onclick, className = "") {
  return el("button", { type: "button", className, onclick }, label);
}

// The words for a connection that is not ready; actions: {show, retry, forget}.
function statusView(answer, actions) {
  const box = el("div", { className: "status", "data-state": answer.state ?? "error" });
  switch (answer.state) {
    case "signed-out":
      box.append(el("p", { className: "lead" }, "Tollivar is signed out"),
        button("Open Tollivar", actions.show, "primary"));
      break;
    case "asked":
      box.append(el("p", { className: "lead" },
        `Allow this browser in Tollivar: the code is ${answer.code}`),
      el("p", { className: "small" },
        "Tollivar asks whether to allow this browser. Allow it there if it shows the same code."));
      break;
    case "mismatch":
      box.append(el("p", { className: "lead" }, answer.message),
        el("p", { className: "small" },
          "If you set Tollivar up again on this computer, allow this browser again."),
        button("Allow again", actions.forget));
      break;
    case "no-site":
      box.append(el("p", { className: "lead" }, answer.message));
      break;
    default:
      box.append(el("p", { className: "lead" }, answer.message || "Tollivar is not ready."),
        button("Try again", actions.retry, "primary"));
  }
  return box;
}

// "Save the login for host in Tollivar?" or "Update the password of title?"
function offerWords(offer) {
  return offer.what === "update"
    ? `Update the password of ${offer.title}?`
    : `Save the login for ${offer.host} in Tollivar?`;
}
