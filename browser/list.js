// The list under a login field, the password offer under a new-password field and the save bar
// at the top of a page: one extension page, told which by the background from its token.
"use strict";

const body = document.getElementById("body");
const note = document.getElementById("note");

function say(words) {
  note.textContent = words;
  fit();
}

// Tells the page's box how tall this frame wants to be.
function fit() {
  requestAnimationFrame(() =>
    ask({ type: "size", height: Math.ceil(document.documentElement.scrollHeight) }));
}

function header(host) {
  return el("div", { className: "frame-head" },
    el("img", { src: "icons/icon-16.png", alt: "", width: "14", height: "14" }),
    el("span", {}, "Tollivar"), el("span", { className: "host" }, host ?? ""),
    button("×", () => ask({ type: "close" }), "close"));
}

let pollTimer = 0;

function showList(answer) {
  clearTimeout(pollTimer);
  const parts = [header(answer.host)];
  if (answer.state !== "list") {
    parts.push(statusView(answer, {
      show: () => ask({ type: "show" }).then(() => say("Sign in in Tollivar's window.")),
      retry: async () => showList(await ask({ type: "entries", again: true })),
      forget: () => say("Open Tollivar's button in the toolbar to allow it again."),
    }));
  } else if (answer.entries.length === 0) {
    parts.push(el("p", { className: "lead" }, `No logins in Tollivar for ${answer.host}`));
  } else {
    parts.push(el("ul", { className: "entries compact" }, ...answer.entries.map((entry) =>
      el("li", { className: "entry" },
        el("div", { className: "who" },
          el("div", { className: "title" }, entry.title),
          entry.user ? el("div", { className: "user" }, entry.user) : null,
          entry.why ? el("div", { className: "why" }, entry.why) : null),
        button("Fill", async () => {
          const result = await ask({ type: "fill", entry: { title: entry.title, user: entry.user } });
          if (!result.ok) say(result.message);
          else if (!result.filled) say("The form is gone from the page.");
        }, "primary fill")))));
  }
  body.replaceChildren(...parts);
  body.querySelector("button.fill, .status button")?.focus();
  fit();
  if (answer.state === "asked") {
    pollTimer = setTimeout(async () => showList(await ask({ type: "entries" })), 1000);
  }
}

function showGenerate(answer) {
  body.replaceChildren(header(answer.host),
    el("p", {}, "A new password from Tollivar's generator:"),
    el("div", { className: "actions" }, button("Generate", async () => {
      const result = await ask({ type: "generate" });
      if (!result.ok) say(result.message);
      else if (!result.filled) say("The password field is gone from the page.");
      else say("Filled. Tollivar offers to save it when you send the form.");
    }, "primary generate")));
  body.querySelector("button.generate").focus();
}

function showBar(answer) {
  document.body.classList.add("bar");
  if (answer.gone) {
    ask({ type: "close" });
    return;
  }
  const reply = async (yes) => {
    const result = await ask({ type: "offer", yes });
    if (!result.ok) {
      say(result.message);
      return;
    }
    if (yes) {
      body.replaceChildren(el("p", {}, "Saved in Tollivar."));
      setTimeout(() => ask({ type: "close" }), 1500);
    } else {
      ask({ type: "close" });
    }
  };
  body.replaceChildren(
    el("img", { src: "icons/icon-16.png", alt: "", width: "16", height: "16" }),
    el("p", { className: "question" }, offerWords(answer)),
    button(answer.what === "update" ? "Update" : "Save", () => reply(true), "primary save"),
    button("Not now", () => reply(false), "dismiss"));
  // No focus: a key meant for the page must not answer the offer.
}

document.addEventListener("keydown", (event) => {
  if (event.key === "Escape") ask({ type: "close" });
});

(async () => {
  const token = location.hash.slice(1);
  history.replaceState(null, "", location.pathname); // the token is used up
  const answer = await ask({ type: "open", token });
  if (answer.kind === "bar") showBar(answer);
  else if (answer.kind === "generate") showGenerate(answer);
  else if (answer.kind === "list") showList(answer);
  else body.replaceChildren(el("p", {}, answer.message ?? "This list is out of date."));
  fit();
})();
