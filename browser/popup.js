// The toolbar popup: the logins of the current tab's site, or why there are none.
"use strict";

const body = document.getElementById("body");
const note = document.getElementById("note");
const offerBox = document.getElementById("offer");
let pollTimer = 0;

function say(words) {
  note.textContent = words;
}

// Copies text with the clipboard API, or the older way where that is not allowed.
async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const area = el("textarea", { "aria-hidden": "true" });
    area.value = text;
    document.body.append(area);
    area.select();
    const done = document.execCommand("copy");
    area.remove();
    return done;
  }
}

const copyWords = { user: "the user name", password: "the password", totp: "the one-time code" };

async function copy(entry, what) {
  say("Asking Tollivar…");
  const answer = await ask({ type: "copy", entry, what });
  if (!answer.ok) return say(answer.message);
  const done = await copyText(answer.value);
  say(done ? `Copied ${copyWords[what]} of ${entry.title}.` : "The browser did not let Tollivar copy.");
}

async function fill(entry) {
  say("Asking Tollivar…");
  const answer = await ask({ type: "fill", entry });
  if (!answer.ok) return say(answer.message);
  if (!answer.filled) return say("There is no login form on this page to fill.");
  window.close();
}

async function remember(entry, host) {
  const answer = await ask({ type: "remember", entry });
  say(answer.ok ? `Tollivar will offer ${entry.title} on ${host} from now on.` : answer.message);
}

function entryView(entry, host) {
  const ref = { title: entry.title, user: entry.user };
  return el("li", { className: "entry" },
    el("div", { className: "title" }, entry.title),
    entry.user ? el("div", { className: "user" }, entry.user) : null,
    entry.why ? el("div", { className: "why" }, entry.why) : null,
    el("div", { className: "actions" },
      button("Fill", () => fill(ref), "primary fill"),
      button("Copy user name", () => copy(ref, "user")),
      button("Copy password", () => copy(ref, "password")),
      entry.totp ? button("Copy one-time code", () => copy(ref, "totp")) : null,
      button("Remember this site", () => remember(ref, host))));
}

function showOffer(offer) {
  offerBox.replaceChildren();
  offerBox.hidden = !offer;
  if (!offer) return;
  const answer = async (yes) => {
    const result = await ask({ type: "offer", yes });
    offerBox.hidden = true;
    if (!result.ok) say(result.message);
    else if (yes) say(`Saved in Tollivar.`);
  };
  offerBox.append(el("p", {}, offerWords(offer)),
    el("div", { className: "actions" },
      button(offer.what === "update" ? "Update" : "Save", () => answer(true), "primary"),
      button("Not now", () => answer(false))));
}

async function render(again = true) {
  clearTimeout(pollTimer);
  const answer = await ask({ type: "state", again });
  document.getElementById("host").textContent = answer.host ?? "";
  showOffer(answer.offer ?? null);
  if (answer.ok && answer.state === "list") {
    if (answer.entries.length === 0) {
      body.replaceChildren(el("p", { className: "lead" }, `No logins in Tollivar for ${answer.host}`));
    } else {
      body.replaceChildren(el("ul", { className: "entries" },
        ...answer.entries.map((entry) => entryView(entry, answer.host))));
      body.querySelector("button.fill")?.focus();
    }
    return;
  }
  body.replaceChildren(statusView(answer, {
    show: async () => {
      await ask({ type: "show" });
      say("Tollivar's window is open: sign in there, then open this again.");
    },
    retry: () => render(),
    forget: async () => {
      await ask({ type: "forget" });
      render();
    },
  }));
  body.querySelector("button")?.focus();
  // While Tollivar waits for the user's answer, look again now and then.
  if (answer.state === "asked") pollTimer = setTimeout(() => render(false), 1000);
}

render();
