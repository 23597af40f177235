// Tollivar's background: the only part of the extension that talks to the native host. It
// keeps the keys, the connection and the pending save offers; pages get only what they fill.
"use strict";

if (typeof nacl === "undefined") importScripts("nacl-fast.min.js");

const api = globalThis.browser ?? globalThis.chrome;
const HOST_NAME = "app.tollivar.browser";
const MISMATCH = "The program on Tollivar's socket is not the Tollivar you allowed.";
const NO_HOST =
  "Tollivar's browser helper is not installed. Install Tollivar (its package sets the helper " +
  "up for this browser), then restart the browser.";
const OFFER_LIFETIME_MS = 5 * 60 * 1000;
const ANSWER_TIMEOUT_MS = 15 * 1000;
const FRAME_TIMEOUT_MS = 5 * 1000;

// ---------------------------------------------------------------- encoding and boxes

const utf8 = new TextEncoder();
const fromUtf8 = new TextDecoder("utf-8", { fatal: true });

function toBase64(bytes) {
  let text = "";
  for (const byte of bytes) text += String.fromCharCode(byte);
  return btoa(text);
}

// Null for anything that is not base64 of the given length.
function fromBase64(text, length) {
  if (typeof text !== "string") return null;
  let raw;
  try {
    raw = atob(text);
  } catch {
    return null;
  }
  const bytes = Uint8Array.from(raw, (c) => c.charCodeAt(0));
  return length === undefined || bytes.length === length ? bytes : null;
}

function sameBytes(a, b) {
  return a && b && a.length === b.length && nacl.verify(a, b);
}

function seal(object, theirPublic, mySecret) {
  const nonce = nacl.randomBytes(nacl.box.nonceLength);
  const box = nacl.box(utf8.encode(JSON.stringify(object)), nonce, theirPublic, mySecret);
  return { nonce: toBase64(nonce), box: toBase64(box) };
}

// The object in a message's box, or null when it does not open or is not an object.
function unseal(message, theirPublic, mySecret) {
  const nonce = fromBase64(message.nonce, nacl.box.nonceLength);
  const box = fromBase64(message.box);
  if (!nonce || !box) return null;
  const plain = nacl.box.open(box, nonce, theirPublic, mySecret);
  if (!plain) return null;
  try {
    const value = JSON.parse(fromUtf8.decode(plain));
    return value && typeof value === "object" && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}

// The six digits both sides show, "123 456".
function associationCode(desktopPublic, extensionPublic) {
  const label = utf8.encode("Tollivar association 1");
  const input = new Uint8Array(label.length + 64);
  input.set(label, 0);
  input.set(desktopPublic, label.length);
  input.set(extensionPublic, label.length + 32);
  const hash = nacl.hash(input);
  const number = ((hash[0] << 24) >>> 0) + (hash[1] << 16) + (hash[2] << 8) + hash[3];
  const digits = String(number % 1000000).padStart(6, "0");
  return `${digits.slice(0, 3)} ${digits.slice(3)}`;
}

// ---------------------------------------------------------------- stored keys

let longTermPromise = null;

// The extension's long-term pair, made on first use.
function longTermKeys() {
  longTermPromise ??= (async () => {
    const { extensionKey } = await api.storage.local.get("extensionKey");
    const secret = fromBase64(extensionKey, nacl.box.secretKeyLength);
    if (secret) return nacl.box.keyPair.fromSecretKey(secret);
    const pair = nacl.box.keyPair();
    await api.storage.local.set({ extensionKey: toBase64(pair.secretKey) });
    return pair;
  })();
  longTermPromise.catch(() => (longTermPromise = null));
  return longTermPromise;
}

async function pinnedDesktopKey() {
  const { desktopKey } = await api.storage.local.get("desktopKey");
  return fromBase64(desktopKey, nacl.box.publicKeyLength);
}

// ---------------------------------------------------------------- the connection

// Phases in which the handshake is still going on; any other is settled.
const MOVING = new Set(["connecting", "hello", "associating", "proving"]);

let link = null; // the live port and its handshake
let status = { state: "idle" }; // what the popup shows while not ready
const settleWaiters = [];
let nextRequestId = 1;

class TollivarError extends Error {
  constructor(state, message, extra = {}) {
    super(message);
    this.state = state;
    Object.assign(this, extra);
  }
}

function setPhase(phase, extra = {}) {
  if (!link) return;
  link.phase = phase;
  status = { state: phase, ...extra };
  if (phase === "ready" || !MOVING.has(phase)) {
    for (const waiter of settleWaiters.splice(0)) waiter();
  }
  if (phase !== "ready") failPending(new TollivarError(phase, status.message ?? ""));
}

function failPending(error) {
  if (!link || link.phase === "ready") return;
  for (const { reject } of link.pending.values()) reject(error);
  link.pending.clear();
}

function connect() {
  let port;
  try {
    port = api.runtime.connectNative(HOST_NAME);
  } catch (error) {
    status = { state: "no-host", message: NO_HOST };
    return;
  }
  link = { port, phase: "connecting", heard: false, pending: new Map(), seen: new Set() };
  const mine = link;
  port.onMessage.addListener((message) => {
    if (link !== mine) return;
    mine.heard = true;
    onNative(message).catch(() => refuseDesktop());
  });
  port.onDisconnect.addListener((gone) => {
    if (link !== mine) return;
    const reason = api.runtime.lastError?.message ?? gone?.error?.message ?? "";
    if (!mine.heard && /not found|no such native application/i.test(reason)) {
      dropLink({ state: "no-host", message: NO_HOST });
    } else if (["proof", "origin"].includes(mine.phase)) {
      dropLink(status); // the desktop's or the host's own words on why it closed
    } else {
      dropLink({ state: "disconnected", message: "Tollivar closed the connection. Try again." });
    }
  });
  sayHello();
}

function dropLink(newStatus) {
  if (!link) return;
  const old = link;
  link = null;
  status = newStatus;
  for (const { reject } of old.pending.values()) {
    reject(new TollivarError(newStatus.state, newStatus.message));
  }
  old.pending.clear();
  for (const waiter of settleWaiters.splice(0)) waiter();
}

// Closes a connection whose other end is not the desktop program this browser allowed.
function refuseDesktop() {
  if (!link) return;
  const port = link.port;
  dropLink({ state: "mismatch", message: MISMATCH });
  try {
    port.disconnect();
  } catch {
    // already gone
  }
}

async function sayHello() {
  const mine = link;
  setPhase("hello"); // at once: whoever waits from now on waits for the answer
  const keys = await longTermKeys();
  if (link !== mine) return;
  mine.keys = keys;
  mine.session = nacl.box.keyPair();
  mine.challenge = nacl.randomBytes(24);
  mine.desktopSession = null;
  post({
    action: "hello",
    key: toBase64(keys.publicKey),
    session: toBase64(mine.session.publicKey),
    challenge: toBase64(mine.challenge),
  });
}

function post(message) {
  try {
    link?.port.postMessage(message);
  } catch {
    dropLink({ state: "disconnected", message: "Tollivar closed the connection. Try again." });
  }
}

// A boxed message's nonce must be new on this connection.
function freshNonce(message) {
  if (typeof message.nonce !== "string" || link.seen.has(message.nonce)) return false;
  link.seen.add(message.nonce);
  return true;
}

async function onNative(message) {
  if (!message || typeof message !== "object") return;
  switch (message.action) {
    case "error":
      return onError(message);
    case "hello":
      return onHello(message);
    case "associate":
      return onAssociate(message);
    case "ready":
      return onReady(message);
    case "reply":
      return onReply(message);
    default:
      return undefined;
  }
}

function onError(message) {
  const words = typeof message.message === "string" ? message.message : "Tollivar said no.";
  const known = ["not-running", "signed-out", "busy", "refused", "origin", "proof"];
  const state = known.includes(message.error) ? message.error : "error";
  if (link.phase === "ready" && !["signed-out", "proof", "origin"].includes(state)) {
    // A relay failure of one request; which one is not said, so every waiting one fails.
    for (const { reject } of link.pending.values()) reject(new TollivarError("error", words));
    link.pending.clear();
    return;
  }
  setPhase(state === "refused" ? "refused" : state, { message: words });
}

async function onHello(message) {
  if (link.phase !== "hello") return;
  const mine = link;
  if (message.state === "signed-out") {
    setPhase("signed-out", { message: "Tollivar is signed out" });
    return;
  }
  const offered = fromBase64(message.key, nacl.box.publicKeyLength);
  const pinned = await pinnedDesktopKey();
  if (link !== mine) return;
  if (!offered || (pinned && !sameBytes(pinned, offered))) {
    refuseDesktop();
    return;
  }
  if (message.state === "unknown") {
    mine.candidate = offered;
    setPhase("associating");
    post({ action: "associate" });
    return;
  }
  if (message.state !== "prove" || !pinned || !freshNonce(message)) {
    refuseDesktop();
    return;
  }
  const proved = unseal(message, pinned, mine.keys.secretKey);
  const challenge = fromBase64(proved?.challenge, 24);
  const session = fromBase64(proved?.session, nacl.box.publicKeyLength);
  if (!challenge || !sameBytes(challenge, mine.challenge) || !session ||
      typeof proved.proof !== "string") {
    refuseDesktop();
    return;
  }
  mine.desktopSession = session;
  setPhase("proving");
  post({ action: "prove", ...seal({ proof: proved.proof }, session, mine.session.secretKey) });
}

async function onAssociate(message) {
  if (link.phase !== "associating" && link.phase !== "asked") return;
  const mine = link;
  if (message.state === "asked") {
    setPhase("asked", {
      message: "Allow this browser in Tollivar",
      code: associationCode(mine.candidate, mine.keys.publicKey),
    });
  } else if (message.state === "refused") {
    setPhase("refused", { message: "Tollivar did not allow this browser." });
  } else if (message.state === "allowed") {
    const answer = freshNonce(message) && unseal(message, mine.candidate, mine.keys.secretKey);
    const challenge = fromBase64(answer?.challenge, 24);
    if (!challenge || !sameBytes(challenge, mine.challenge)) {
      refuseDesktop();
      return;
    }
    await api.storage.local.set({ desktopKey: toBase64(mine.candidate) });
    if (link === mine) sayHello();
  }
}

function onReady(message) {
  if (link.phase !== "proving") return;
  const ready = freshNonce(message) &&
    unseal(message, link.desktopSession, link.session.secretKey);
  if (!ready) {
    refuseDesktop();
    return;
  }
  link.browser = ready.browser;
  setPhase("ready");
}

function onReply(message) {
  if (link.phase !== "ready" || !freshNonce(message)) return;
  const reply = unseal(message, link.desktopSession, link.session.secretKey);
  if (!reply) {
    refuseDesktop();
    return;
  }
  const waiting = link.pending.get(reply.id);
  if (!waiting) return;
  link.pending.delete(reply.id);
  if (reply.error) {
    waiting.reject(new TollivarError(
      reply.error, typeof reply.message === "string" ? reply.message : "Tollivar said no."));
  } else {
    waiting.resolve(reply);
  }
}

// Starts or restarts the handshake when needed; resolves once it is ready or has stopped.
// A refused or busy association is asked again only when the user asks (again).
function settled(again = true) {
  if (!link) {
    connect();
  } else if (!MOVING.has(link.phase) && !["ready", "asked"].includes(link.phase) &&
             (again || !["refused", "busy"].includes(link.phase))) {
    sayHello();
  }
  if (!link || !MOVING.has(link.phase)) return Promise.resolve();
  const mine = link;
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      if (link === mine && MOVING.has(mine.phase)) {
        dropLink({ state: "error", message: "Tollivar did not answer. Try again." });
        try {
          mine.port.disconnect();
        } catch {
          // already gone
        }
      }
      resolve();
    }, ANSWER_TIMEOUT_MS);
    settleWaiters.push(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

// One request over the ready connection; rejects with a TollivarError in words. A listing
// whose connection went meanwhile (a sign-out, the program restarted) is asked once more on a
// new one, which answers as things are now.
async function request(body, again = true) {
  try {
    return await requestOnce(body, again);
  } catch (error) {
    if (body.type !== "logins" || error?.state !== "disconnected") throw error;
    return requestOnce(body, again);
  }
}

async function requestOnce(body, again) {
  await settled(again);
  if (!link || link.phase !== "ready") {
    throw new TollivarError(status.state, status.message ?? "Tollivar is not ready.", {
      code: status.code,
    });
  }
  const id = nextRequestId++;
  const mine = link;
  return new Promise((resolve, reject) => {
    mine.pending.set(id, { resolve, reject });
    post({
      action: "request",
      ...seal({ ...body, id }, mine.desktopSession, mine.session.secretKey),
    });
  });
}

function showDesktop() {
  if (!link) connect();
  post({ action: "show" });
}

// What the popup or a list shows for a failure.
function failureOf(error) {
  if (error instanceof TollivarError) {
    return { state: error.state, message: error.message, code: error.code };
  }
  return { state: "error", message: String(error?.message ?? error) };
}

// ---------------------------------------------------------------- tabs, frames and offers

const frames = new Map(); // tabId -> Map(frameId -> {url, documentId})
const focusedFrame = new Map(); // tabId -> frameId of the last focused field
const listTokens = new Map(); // one-time token -> the frame that asked for a list
const boundLists = new Map(); // "tab:frame" of a list or bar frame -> what it serves
const offers = new Map(); // tabId -> pending save offer, in memory only

function randomToken() {
  return toBase64(nacl.randomBytes(18)).replace(/\+/g, "-").replace(/\//g, "_");
}

function isWebUrl(url) {
  return typeof url === "string" && /^https?:\/\//i.test(url);
}

function hostOf(url) {
  try {
    return new URL(url).hostname;
  } catch {
    return "";
  }
}

function originOf(url) {
  try {
    return new URL(url).origin;
  } catch {
    return "";
  }
}

function target(frame) {
  return frame.documentId ? { documentId: frame.documentId } : { frameId: frame.frameId };
}

// The frame's answer, or undefined when it has none. A document that has gone (as into the
// back-forward cache) may never answer, so nobody waits for it longer than a few seconds.
async function tellFrame(tabId, frame, message) {
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(resolve, FRAME_TIMEOUT_MS)));
  try {
    return await Promise.race([api.tabs.sendMessage(tabId, message, target(frame)), late]);
  } catch {
    return undefined;
  } finally {
    clearTimeout(timer);
  }
}

function rememberFrame(sender) {
  const frame = { frameId: sender.frameId, url: sender.url, documentId: sender.documentId };
  // A late word from a page that is leaving must not stand for the frame's new page.
  if (["pending_deletion", "cached"].includes(sender.documentLifecycle)) return frame;
  let known = frames.get(sender.tab.id);
  if (!known) frames.set(sender.tab.id, (known = new Map()));
  known.set(sender.frameId, frame);
  return frame;
}

function liveOffer(tabId) {
  const offer = offers.get(tabId);
  if (offer && Date.now() - offer.at > OFFER_LIFETIME_MS) offers.delete(tabId);
  return offers.get(tabId);
}

function offerView(offer) {
  return offer.update
    ? { what: "update", host: offer.host, title: offer.update.title }
    : { what: "save", host: offer.host, title: offer.title };
}

// Shows the bar for a pending offer in the page the tab's top frame last reported.
async function showOfferBar(tabId) {
  const offer = liveOffer(tabId);
  const top = frames.get(tabId)?.get(0);
  if (!offer || !top) return;
  const token = randomToken();
  listTokens.set(token, { kind: "bar", tabId, frameId: 0 });
  await tellFrame(tabId, top, { type: "show-bar", token });
}

async function answerOffer(tabId, yes) {
  const offer = liveOffer(tabId);
  offers.delete(tabId);
  if (!offer || !yes) return { done: true };
  const reply = offer.update
    ? await request({ type: "update", url: offer.url, entry: offer.update, password: offer.password })
    : await request({
        type: "save", url: offer.url, title: offer.title, user: offer.user, password: offer.password,
      });
  return { done: true, saved: reply.saved ?? null };
}

// A form with a password was sent: offer to save it when Tollivar does not know it. The answer
// pushes the bar to the top page known by then; a page that reports later pulls it (`frame`).
async function checkSent(sender, user, password) {
  if (typeof password !== "string" || password === "" || typeof user !== "string") return;
  const tabId = sender.tab.id;
  const pending = liveOffer(tabId);
  if (pending && pending.user === user && pending.password === password) return;
  const reply = await request({ type: "check", url: sender.url, user, password });
  if (reply.known) return;
  offers.set(tabId, {
    url: sender.url,
    host: hostOf(sender.url),
    user,
    password,
    title: typeof reply.title === "string" ? reply.title : hostOf(sender.url),
    update: reply.update ?? null,
    at: Date.now(),
  });
  showOfferBar(tabId); // not awaited: that page may be the one that has gone
}

// The frames of a tab that the popup may fill: those of the tab's own origin.
function fillableFrames(tab) {
  const origin = originOf(tab.url);
  const known = [...(frames.get(tab.id)?.values() ?? [])];
  return known.filter((frame) => originOf(frame.url) === origin);
}

// Asks for the entry's values for url and puts them into the frame; false when no form took them.
async function fillInto(tabId, frameList, url, entry, what = "login") {
  const values = await request({ type: "fill", url, entry, what });
  let filled = false;
  for (const frame of frameList) {
    const answer = await tellFrame(tabId, frame, {
      type: "fill",
      origin: originOf(url),
      user: values.user,
      password: values.password,
      totp: values.totp,
    });
    filled ||= Boolean(answer?.filled);
  }
  return filled;
}

// The browser's own tab behind the popup: the active tab of the last focused normal window.
// When the popup page is open in a window of its own, the most recent other active tab.
async function siteTab() {
  const own = api.runtime.getURL("");
  const window = await api.windows.getLastFocused({ populate: true, windowTypes: ["normal"] });
  const tab = window?.tabs?.find((t) => t.active);
  if (tab && !tab.url?.startsWith(own)) return tab;
  const active = await api.tabs.query({ active: true, windowType: "normal" });
  return active.filter((t) => !t.url?.startsWith(own))
    .sort((a, b) => (b.lastAccessed ?? 0) - (a.lastAccessed ?? 0))[0] ?? null;
}

// Loads the content script into a tab opened before the extension was there.
async function ensureContent(tab) {
  if (frames.get(tab.id)?.size) return;
  try {
    await api.scripting.executeScript({ target: { tabId: tab.id, allFrames: true }, files: ["content.js"] });
    await new Promise((resolve) => setTimeout(resolve, 200));
  } catch {
    // a page the extension may not touch
  }
}

// ---------------------------------------------------------------- messages

const fromPopup = {
  async state({ again }) {
    const tab = await siteTab();
    if (!tab || !isWebUrl(tab.url)) {
      return { state: "no-site", message: "Tollivar fills logins on web pages (http and https)." };
    }
    const host = hostOf(tab.url);
    const offer = liveOffer(tab.id);
    try {
      const reply = await request({ type: "logins", url: tab.url }, again !== false);
      return {
        state: "list",
        host,
        entries: Array.isArray(reply.entries) ? reply.entries : [],
        offer: offer ? offerView(offer) : null,
      };
    } catch (error) {
      return { ...failureOf(error), host, offer: offer ? offerView(offer) : null };
    }
  },
  async fill({ entry }) {
    const tab = await siteTab();
    if (!tab || !isWebUrl(tab.url)) throw new Error("This tab is not a web page.");
    await ensureContent(tab);
    const filled = await fillInto(tab.id, fillableFrames(tab), tab.url, entry);
    return { filled };
  },
  async copy({ entry, what }) {
    if (!["user", "password", "totp"].includes(what)) throw new Error("Nothing to copy.");
    const tab = await siteTab();
    if (!tab || !isWebUrl(tab.url)) throw new Error("This tab is not a web page.");
    const values = await request({ type: "fill", url: tab.url, entry, what });
    return { value: values[what] ?? "" };
  },
  async remember({ entry }) {
    const tab = await siteTab();
    if (!tab || !isWebUrl(tab.url)) throw new Error("This tab is not a web page.");
    return request({ type: "remember", url: tab.url, entry });
  },
  async offer({ yes }) {
    const tab = await siteTab();
    return tab ? answerOffer(tab.id, yes) : { done: true };
  },
  async show() {
    showDesktop();
    return { shown: true };
  },
  async forget() {
    await api.storage.local.remove("desktopKey");
    if (link) dropLink({ state: "idle" });
    return { forgotten: true };
  },
};

const fromContent = {
  async frame(_message, sender) {
    rememberFrame(sender);
    if (sender.frameId === 0 && liveOffer(sender.tab.id)) {
      const token = randomToken();
      listTokens.set(token, { kind: "bar", tabId: sender.tab.id, frameId: 0 });
      return { bar: token };
    }
    return { bar: null };
  },
  async focus(_message, sender) {
    rememberFrame(sender);
    focusedFrame.set(sender.tab.id, sender.frameId);
    return {};
  },
  async "open-list"({ mode }, sender) {
    const frame = rememberFrame(sender);
    const token = randomToken();
    listTokens.set(token, {
      kind: mode === "generate" ? "generate" : "list",
      tabId: sender.tab.id,
      frameId: sender.frameId,
      frame,
    });
    return { token };
  },
  async submitted({ user, password }, sender) {
    await checkSent(sender, user, password);
    return {};
  },
};

// The list and bar frames, bound to the frame they were opened for.
const fromListFrame = {
  async open({ token }, sender, key) {
    const bound = listTokens.get(token);
    listTokens.delete(token);
    if (!bound || bound.tabId !== sender.tab?.id) throw new Error("This list is out of date.");
    boundLists.set(key, bound);
    if (bound.kind === "bar") {
      const offer = liveOffer(bound.tabId);
      return offer ? { kind: "bar", ...offerView(offer) } : { kind: "bar", gone: true };
    }
    if (bound.kind === "generate") return { kind: "generate", host: hostOf(bound.frame.url) };
    return listing(bound, true);
  },
  // Looks again, as while Tollivar waits for the user to allow this browser.
  async entries({ again }, _sender, key, bound) {
    if (bound.kind !== "list") throw new Error("This frame lists nothing.");
    return listing(bound, again === true);
  },
  async fill({ entry }, _sender, key, bound) {
    if (bound.kind !== "list") throw new Error("This frame does not fill.");
    const filled = await fillInto(bound.tabId, [bound.frame], bound.frame.url, entry);
    if (filled) closeList(bound);
    return { filled };
  },
  async generate(_message, _sender, key, bound) {
    if (bound.kind !== "generate") throw new Error("This frame does not fill.");
    const reply = await request({ type: "generate" });
    const answer = await tellFrame(bound.tabId, bound.frame, {
      type: "fill-new",
      origin: originOf(bound.frame.url),
      password: reply.password,
    });
    return { filled: Boolean(answer?.filled) };
  },
  async offer({ yes }, _sender, key, bound) {
    return answerOffer(bound.tabId, yes);
  },
  async show() {
    showDesktop();
    return { shown: true };
  },
  async size({ height }, _sender, key, bound) {
    const frame = bound.kind === "bar" ? frames.get(bound.tabId)?.get(0) : bound.frame;
    if (frame) await tellFrame(bound.tabId, frame, { type: "frame-size", kind: bound.kind, height });
    return {};
  },
  async close(_message, _sender, key, bound) {
    boundLists.delete(key);
    closeList(bound);
    return {};
  },
};

async function listing(bound, again) {
  const host = hostOf(bound.frame.url);
  try {
    const reply = await request({ type: "logins", url: bound.frame.url }, again);
    return { kind: "list", state: "list", host, entries: reply.entries ?? [] };
  } catch (error) {
    return { kind: "list", host, ...failureOf(error) };
  }
}

function closeList(bound) {
  const frame = bound.kind === "bar" ? frames.get(bound.tabId)?.get(0) : bound.frame;
  if (frame) tellFrame(bound.tabId, frame, { type: bound.kind === "bar" ? "close-bar" : "close-list" });
}

async function route(message, sender) {
  if (sender.id !== api.runtime.id || !message || typeof message.type !== "string") {
    throw new Error("Unknown sender.");
  }
  const own = api.runtime.getURL("");
  const page = typeof sender.url === "string" && sender.url.startsWith(own)
    ? new URL(sender.url).pathname.replace(/^\//, "")
    : null;
  if (page === "popup.html") {
    const handler = Object.hasOwn(fromPopup, message.type) && fromPopup[message.type];
    if (handler) return handler(message);
  } else if (page === "list.html" && sender.tab) {
    const key = `${sender.tab.id}:${sender.frameId}`;
    const handler = Object.hasOwn(fromListFrame, message.type) && fromListFrame[message.type];
    const bound = boundLists.get(key);
    if (handler && (message.type === "open" || bound)) return handler(message, sender, key, bound);
  } else if (page === null && sender.tab && isWebUrl(sender.url)) {
    const handler = Object.hasOwn(fromContent, message.type) && fromContent[message.type];
    if (handler) return handler(message, sender);
  }
  throw new Error("Unknown message.");
}

api.runtime.onMessage.addListener((message, sender, sendResponse) => {
  route(message, sender).then(
    (answer) => sendResponse({ ok: true, ...answer }),
    (error) => sendResponse({ ok: false, ...failureOf(error) }),
  );
  return true;
});

api.commands?.onCommand.addListener(async (command, tab) => {
  if (command !== "fill-best") return;
  try {
    tab ??= await siteTab();
    if (!tab || !isWebUrl(tab.url)) return;
    await ensureContent(tab);
    const known = frames.get(tab.id);
    const frame = known?.get(focusedFrame.get(tab.id) ?? 0) ?? known?.get(0);
    if (!frame) return;
    const reply = await request({ type: "logins", url: frame.url });
    const best = reply.entries?.[0];
    if (best) await fillInto(tab.id, [frame], frame.url, { title: best.title, user: best.user });
  } catch {
    // the popup says why when the user opens it
  }
});

api.tabs.onRemoved.addListener((tabId) => {
  frames.delete(tabId);
  focusedFrame.delete(tabId);
  offers.delete(tabId);
  for (const [key, bound] of boundLists) if (bound.tabId === tabId) boundLists.delete(key);
  for (const [token, bound] of listTokens) if (bound.tabId === tabId) listTokens.delete(token);
});
