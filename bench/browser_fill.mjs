// Times the browser extension against the desktop program that bench/BrowserBench.cpp runs
// signed in to a large vault, in its JSON lines (as tests/browser/*-desktop.mjs talk to the
// interface test): {"event":"serve"} waits for "ok" on standard input, {"event":"say"} is a
// line for the table. Under Xvfb with openbox and a Chromium with a window, keys pressed with
// xdotool (tests/browser/headful.mjs):
//   the fill shortcut: from just before xdotool presses Alt+Shift+U to the later of the
//     user name's and the password's first input event, as the page's script stamps them;
//   the popup: from just before chrome.action.openPopup() to the frame that draws its first
//     entry, which a script added to a copy of the extension's popup stamps; and the part of
//     it from the popup page's start (its performance.timeOrigin), the extension's own work;
//   for comparison, an empty extension's popup: from openPopup() to its first frame, which
//     is Chromium's part alone.
// RUNS (default 30) of each, after an association and a first fill that the program asks
// about and BrowserBench allows.
import fs from "node:fs";
import path from "node:path";
import readline from "node:readline";

import * as h from "../tests/browser/harness.mjs";
import * as x from "../tests/browser/headful.mjs";

const RUNS = Number(process.env.RUNS ?? 30);
const lines = readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();

function say(event) {
  process.stdout.write(`${JSON.stringify(event)}\n`);
}
const print = (text) => say({ event: "say", text });

// The extension as built, with a script in its popup that stamps when the first entry is
// drawn: the same ID (the manifest's key), and nothing else changed.
function stampedExtension(dir) {
  const copy = path.join(dir, "extension");
  fs.cpSync(h.settings.extension, copy, { recursive: true });
  fs.writeFileSync(path.join(copy, "bench-stamp.js"), `"use strict";
new MutationObserver((changes, observer) => {
  if (!document.querySelector("li.entry")) return;
  observer.disconnect();
  requestAnimationFrame(() => {
    window.entriesDrawnAt = Date.now();
  });
}).observe(document, { childList: true, subtree: true });
`);
  const popup = path.join(copy, "popup.html");
  const html = fs.readFileSync(popup, "utf8");
  if (!html.includes("<head>")) throw new Error("the popup has no <head> to put the stamp in");
  fs.writeFileSync(popup, html.replace("<head>", '<head><script src="bench-stamp.js"></script>'));
  return copy;
}

// The page's own script: when each field first gets a value.
function stampFields() {
  window.filledAt = {};
  document.addEventListener("input", (event) => {
    const name = event.target.name;
    if (event.target.value && !(name in window.filledAt)) window.filledAt[name] = Date.now();
  }, true);
}

function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(q * sorted.length) - 1)];
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

async function associate(session, site) {
  await session.page.goto(site.url("github.test"));
  const popup = await h.openPopup(session);
  await h.waitUntil(async () => (await h.popupEntries(popup)).length > 0, "the entries once allowed", 30000);
  await h.clickButton(popup, "Fill", "GitHub");
  await h.waitUntil(async () => (await h.fieldValues(session.page.mainFrame())).password,
    "the first fill", 30000);
  await popup.close().catch(() => {});
}

async function timeShortcut(display, session) {
  const page = session.page;
  const times = [];
  for (let run = 0; run < RUNS; run++) {
    await page.evaluate(() => {
      for (const input of document.querySelectorAll("input:not([type=hidden])")) input.value = "";
      window.filledAt = {};
    });
    await x.focusBrowser(display, session);
    await h.sleep(150);
    const pressed = Date.now();
    x.pressKeys(display, "alt+shift+u");
    const filled = await h.waitUntil(() => page.evaluate(() =>
      window.filledAt.username && window.filledAt.password &&
        Math.max(window.filledAt.username, window.filledAt.password)), "the shortcut's fill", 10000);
    times.push(filled - pressed);
  }
  return times;
}

// An extension whose popup is one line, stamping its first frame where the copy's popup
// stamps its first entry.
function emptyExtension(dir) {
  const folder = path.join(dir, "empty");
  fs.mkdirSync(folder);
  fs.writeFileSync(path.join(folder, "manifest.json"), JSON.stringify({
    manifest_version: 3, name: "empty", version: "1",
    background: { service_worker: "background.js" }, action: { default_popup: "popup.html" },
  }));
  fs.writeFileSync(path.join(folder, "background.js"), "");
  fs.writeFileSync(path.join(folder, "popup.html"),
    '<!doctype html><html><head><script src="stamp.js"></script></head><body><p>Empty</p></body></html>');
  fs.writeFileSync(path.join(folder, "stamp.js"),
    'requestAnimationFrame(() => { window.entriesDrawnAt = Date.now(); });');
  return folder;
}

// Opens the popup of the extension whose background is worker RUNS times: from just before
// openPopup() to the stamp, and from the popup page's start to the stamp.
async function timePopup(session, worker, origin) {
  const total = [];
  const own = [];
  const isPopup = (t) => t.type() === "page" && t.url() === `${origin}popup.html`;
  for (let run = 0; run < RUNS; run++) {
    await session.page.bringToFront();
    const old = new Set(session.browser.targets().filter(isPopup));
    const opened = await worker.evaluate(() => {
      const at = Date.now();
      return chrome.action.openPopup().then(() => at);
    });
    const target = await session.browser.waitForTarget((t) => isPopup(t) && !old.has(t));
    const popup = await target.asPage();
    const [drawn, start] = await (await popup.waitForFunction(
      () => window.entriesDrawnAt && [window.entriesDrawnAt, performance.timeOrigin], { timeout: 10000 })).jsonValue();
    total.push(drawn - opened);
    own.push(Math.round(drawn - start));
    await popup.close().catch(() => {});
    await h.sleep(150);
  }
  return { total, own };
}

async function main() {
  const reason = x.missing();
  if (reason) throw new Error(reason);
  const work = h.tempDir("tollivar-bench-");
  let site = null;
  let display = null;
  let session = null;
  try {
    h.settings.extension = stampedExtension(work);
    site = await h.startSite();
    display = await x.startDisplay();
    session = await x.startHeadfulChromium(display);
    await session.page.evaluateOnNewDocument(stampFields);
    say({ event: "serve", socket: path.join(session.runtimeDir, "tollivar", "browser.socket"), wait: true });
    const answer = await lines.next();
    if (answer.done || answer.value !== "ok") throw new Error(`BrowserBench answered ${answer.value}`);
    const shortcut = await x.shortcutOf(session);
    if (shortcut !== "Alt+Shift+U") throw new Error(`fill-best is bound to "${shortcut}", not Alt+Shift+U`);

    await associate(session, site);
    const fills = await timeShortcut(display, session);
    const lists = await timePopup(session, session.worker, session.origin);
    const emptyId = await session.browser.installExtension(emptyExtension(work));
    const emptyWorker = await (await session.browser.waitForTarget((t) =>
      t.type() === "service_worker" && t.url().startsWith(`chrome-extension://${emptyId}/`))).worker();
    const empty = await timePopup(session, emptyWorker, `chrome-extension://${emptyId}/`);

    const row = (what, times, target = "") => print(`| ${what} | ${times.length} | ` +
      `${median(times)} ms | ${quantile(times, 0.9)} ms | ${target} |`);
    print("| measured | runs | median | 90th percentile | target (median) |");
    print("| --- | --- | --- | --- | --- |");
    row("fill shortcut: Alt+Shift+U to both fields filled", fills, "100 ms");
    row("popup: openPopup() to its entries drawn", lists.total, "50 ms");
    row("popup: its page's start to its entries drawn", lists.own);
    row("an empty extension's popup: openPopup() to its first frame", empty.total);
  } finally {
    await session?.close();
    await site?.close();
    await display?.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exit(1);
});
