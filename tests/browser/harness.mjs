// Helpers to drive the Tollivar extension in a real browser: a local test site, Chromium or
// Firefox with the extension and the native host set up in a throwaway profile, and the popup.
// Against the real desktop program: withChromium({runtimeDir}) without `fake`, with Tollivar
// listening on <runtimeDir>/tollivar/browser.socket.
//
// Environment: TOLLIVAR_BROWSER_HOST (the built tollivar-browser), TOLLIVAR_EXTENSION_DIR (the
// built extension), TOLLIVAR_NODE_MODULES (where `npm ci` put puppeteer-core; by default this
// folder's node_modules).
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

export const CHROMIUM_ID = "gekgcjjghjpgpcehicjhmmagamgcpcoc";
export const FIREFOX_ID = "browser@tollivar.app";
export const HOST_NAME = "app.tollivar.browser";

export const settings = {
  host: process.env.TOLLIVAR_BROWSER_HOST,
  extension: process.env.TOLLIVAR_EXTENSION_DIR,
  modules: process.env.TOLLIVAR_NODE_MODULES ?? path.join(here, "node_modules"),
  chromium: process.env.TOLLIVAR_CHROMIUM ?? "/usr/bin/chromium",
  firefox: process.env.TOLLIVAR_FIREFOX ?? "/usr/bin/firefox-esr",
};

// Why the browser tests cannot run here, or null when they can.
export function missing() {
  if (!settings.host || !fs.existsSync(settings.host)) return "TOLLIVAR_BROWSER_HOST names no built host";
  if (!settings.extension || !fs.existsSync(path.join(settings.extension, "manifest.json"))) {
    return "TOLLIVAR_EXTENSION_DIR names no built extension";
  }
  if (!fs.existsSync(settings.chromium)) return `no Chromium at ${settings.chromium}`;
  if (!fs.existsSync(path.join(settings.modules, "puppeteer-core"))) {
    return `puppeteer-core is not installed in ${settings.modules} (npm ci)`;
  }
  return null;
}

let puppeteer = null;
export function loadPuppeteer() {
  puppeteer ??= createRequire(path.join(settings.modules, "index.js"))("puppeteer-core");
  return puppeteer;
}

export function tempDir(prefix = "tollivar-browser-") {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls until check() gives a truthy value; throws with what after the timeout.
export async function waitUntil(check, what, timeout = 15000) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(100);
  }
}

// ---------------------------------------------------------------- the test site

/**
 * Serves tests/browser/site on 127.0.0.1 at a random port; the browsers map *.test to it.
 * url("login.test", "/login.html") is the address of a page under a name. hold("/welcome.html")
 * makes that page's next load stop after its <body> until the function it gives is called.
 */
export async function startSite() {
  const root = path.join(here, "site");
  const posts = [];
  const holds = new Map(); // page -> the promise its rest waits for
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, "http://x").pathname.replace(/^\/+/, "") || "login.html";
    const file = path.join(root, path.basename(name));
    request.resume();
    request.on("end", () => {
      if (request.method === "POST") posts.push({ host: request.headers.host, path: name });
      if (!fs.existsSync(file)) {
        response.writeHead(404).end("not here");
        return;
      }
      const type = file.endsWith(".js") ? "text/javascript" : "text/html; charset=utf-8";
      const text = fs.readFileSync(file, "utf8").replaceAll("{{PORT}}", String(server.address().port));
      response.writeHead(200, { "content-type": type, "cache-control": "no-store" });
      const held = holds.get(name);
      holds.delete(name);
      if (!held) {
        response.end(text);
        return;
      }
      const cut = text.indexOf("<body>") + "<body>".length;
      response.write(text.slice(0, cut));
      held.then(() => response.end(text.slice(cut)));
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const port = server.address().port;
  return {
    port,
    posts,
    url: (host, page = "/login.html") => `http://${host}:${port}${page}`,
    hold(page) {
      let release;
      holds.set(page.replace(/^\/+/, ""), new Promise((resolve) => (release = resolve)));
      return release;
    },
    close: () => new Promise((resolve) => {
      server.closeAllConnections?.();
      server.close(resolve);
    }),
  };
}

// ---------------------------------------------------------------- the browsers

// The names the test site goes by; Chromium maps all of *.test, Firefox these.
export const SITE_NAMES = ["login.test", "otp.test", "signup.test", "outer.test", "inner.test",
  "mail.example.test"];

const CHROMIUM_FLAGS = [
  "--headless=new",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-default-browser-check",
  "--host-resolver-rules=MAP *.test 127.0.0.1",
];

function hostManifest(extra) {
  return JSON.stringify({
    name: HOST_NAME,
    description: "Tollivar (test)",
    path: settings.host,
    type: "stdio",
    ...extra,
  }, null, 2);
}

/**
 * Starts Chromium with the extension, in a fresh profile whose HOME and XDG_RUNTIME_DIR are
 * temporary folders (or runtimeDir, for a desktop program already running there): the host it
 * starts looks for the desktop program's socket in it.
 * Gives {browser, dir, runtimeDir, worker, page (the first tab), close()}.
 */
export async function startChromium({ host = true, runtimeDir = null } = {}) {
  const dir = tempDir();
  const profile = path.join(dir, "profile");
  const home = path.join(dir, "home");
  runtimeDir ??= path.join(dir, "run");
  for (const folder of [profile, home, runtimeDir]) fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  if (host) {
    fs.mkdirSync(path.join(profile, "NativeMessagingHosts"));
    fs.writeFileSync(path.join(profile, "NativeMessagingHosts", `${HOST_NAME}.json`),
      hostManifest({ allowed_origins: [`chrome-extension://${CHROMIUM_ID}/`] }));
  }
  const args = [...CHROMIUM_FLAGS];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await loadPuppeteer().launch({
    executablePath: settings.chromium,
    headless: true,
    pipe: true,
    enableExtensions: true,
    userDataDir: profile,
    args,
    env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: runtimeDir },
  });
  const session = { kind: "chromium", browser, dir, runtimeDir, home };
  session.close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    const id = await browser.installExtension(settings.extension);
    if (id !== CHROMIUM_ID) throw new Error(`the extension got the ID ${id}, not ${CHROMIUM_ID}`);
    const target = await browser.waitForTarget(
      (t) => t.type() === "service_worker" && t.url().startsWith(`chrome-extension://${CHROMIUM_ID}/`));
    session.worker = await target.worker();
    session.page = (await browser.pages())[0] ?? (await browser.newPage());
    session.origin = `chrome-extension://${CHROMIUM_ID}/`;
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

// Makes the extension trust the fake as if it had been allowed before: pins its key.
export async function trust(session, fake) {
  fake.trustAll = true;
  await inBackground(session, (key) => chrome.storage.local.set({ desktopKey: key }), fake.publicKey);
}

/**
 * Starts Firefox ESR over WebDriver BiDi with the extension as a temporary add-on, the host's
 * manifest in HOME/.mozilla/native-messaging-hosts and *.test resolved to this machine. Its
 * background cannot be reached from here: drive it through the page and the extension's frames.
 */
export async function startFirefox({ host = true, runtimeDir = null } = {}) {
  const dir = tempDir();
  const profile = path.join(dir, "profile");
  const home = path.join(dir, "home");
  runtimeDir ??= path.join(dir, "run");
  for (const folder of [profile, home, runtimeDir]) fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  if (host) {
    const hosts = path.join(home, ".mozilla", "native-messaging-hosts");
    fs.mkdirSync(hosts, { recursive: true });
    fs.writeFileSync(path.join(hosts, `${HOST_NAME}.json`),
      hostManifest({ allowed_extensions: [FIREFOX_ID] }));
  }
  const browser = await loadPuppeteer().launch({
    browser: "firefox",
    executablePath: settings.firefox,
    headless: true,
    userDataDir: profile,
    env: { ...process.env, HOME: home, XDG_RUNTIME_DIR: runtimeDir },
    extraPrefsFirefox: { "network.dns.localDomains": SITE_NAMES.join(",") },
  });
  const session = { kind: "firefox", browser, dir, runtimeDir, home };
  session.close = async () => {
    await browser.close().catch(() => {});
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    const id = await browser.installExtension(settings.extension);
    if (id !== FIREFOX_ID) throw new Error(`the add-on got the ID ${id}, not ${FIREFOX_ID}`);
    session.page = await browser.newPage();
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

// Runs fn in the extension's background (a service worker in Chromium).
export function inBackground(session, fn, ...args) {
  return session.worker.evaluate(fn, ...args);
}

// Everything the extension keeps in storage.local; in Firefox read through one of the
// extension's frames in a page.
export function storedData(session, extensionPage) {
  if (session.kind === "firefox") return extensionPage.evaluate(() => browser.storage.local.get(null));
  return inBackground(session, () => chrome.storage.local.get(null));
}

// ---------------------------------------------------------------- the popup and frames

/**
 * Opens the toolbar popup for the page's tab (that tab is brought to the front first) and
 * waits until it has said something other than "Asking Tollivar…".
 */
export async function openPopup(session, page = session.page) {
  await page.bringToFront();
  const old = new Set(session.browser.targets().filter(isPopup));
  await inBackground(session, () => chrome.action.openPopup());
  const target = await session.browser.waitForTarget((t) => isPopup(t) && !old.has(t));
  const popup = await target.asPage();
  await popup.waitForFunction(
    () => !document.getElementById("body").textContent.includes("Asking Tollivar"));
  return popup;
}

function isPopup(target) {
  return target.type() === "page" && target.url().endsWith("/popup.html");
}

// Everything the popup says, buttons' labels included.
export function popupText(popup) {
  return popup.evaluate(() => document.body.innerText);
}

// The entries the popup lists: [{title, user, why, buttons}].
export function popupEntries(popup) {
  return popup.$$eval("li.entry", (items) => items.map((item) => ({
    title: item.querySelector(".title")?.textContent ?? "",
    user: item.querySelector(".user")?.textContent ?? "",
    why: item.querySelector(".why")?.textContent ?? "",
    buttons: [...item.querySelectorAll("button")].map((b) => b.textContent),
  })));
}

// Clicks the button labelled text, inside the entry titled entry when given.
export async function clickButton(frame, text, entry) {
  const handle = await frame.waitForFunction((label, title) => {
    const scope = title
      ? [...document.querySelectorAll("li.entry")].find((li) => li.querySelector(".title")?.textContent === title)
      : document;
    return [...(scope?.querySelectorAll("button") ?? [])].find((b) => b.textContent === label);
  }, { timeout: 10000 }, text, entry ?? null);
  await handle.asElement().click();
}

// Clicks Tollivar's mark at the right edge of a field, as a person would with the mouse.
export async function clickMark(page, frame, selector) {
  const field = await frame.waitForSelector(selector);
  await waitUntil(() => frame.evaluate(() =>
    [...document.documentElement.children].some((node) => node.tagName === "DIV" && node.style.zIndex === "2147483647")),
  "Tollivar's mark");
  const box = await field.boundingBox();
  await page.mouse.click(box.x + box.width - 12, box.y + box.height / 2);
}

// The extension frame in the page whose address is list.html, once it has drawn itself.
export async function extensionFrame(page, has = "button") {
  return waitUntil(async () => {
    for (const frame of page.frames()) {
      if (!frame.url().includes("/list.html")) continue;
      if (await frame.$(has).catch(() => null)) return frame;
    }
    return null;
  }, `the extension's frame with ${has} in the page`).catch(async (error) => {
    const frames = await Promise.all(page.frames().map(async (frame) =>
      `${frame.url()}: ${await frame.evaluate(() => document.body?.innerText).catch((e) => e.message)}`));
    throw new Error(`${error.message}; the frames: ${frames.join(" | ")}`);
  });
}

export function fieldValues(frame) {
  return frame.$$eval("input", (inputs) =>
    Object.fromEntries(inputs.map((input) => [input.name, input.value])));
}

/** Runs fn with a started site, fake desktop program (when options.fake) and the browser
 * (options.browser: "chromium", the default, or "firefox"), and stops them all afterwards,
 * even on failure. */
export async function withBrowser(options, fn) {
  const { startFakeDesktop } = await import("./fake-desktop.mjs");
  const site = await startSite();
  let session = null;
  let fake = null;
  try {
    session = options.browser === "firefox" ? await startFirefox(options) : await startChromium(options);
    if (options.fake) fake = await startFakeDesktop(session.runtimeDir, options.fake);
    return await fn({ site, session, fake });
  } finally {
    await fake?.close();
    await session?.close();
    await site.close();
  }
}

export const withChromium = (options, fn) => withBrowser({ ...options, browser: "chromium" }, fn);
export const withFirefox = (options, fn) => withBrowser({ ...options, browser: "firefox" }, fn);
