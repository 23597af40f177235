// A fake Tollivar desktop program for the extension's tests: listens on the browser socket and
// answers the protocol with the entries a test gives it (an entry matches its exact host).
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import nacl from "./nacl.mjs";

const b64 = (bytes) => Buffer.from(bytes).toString("base64");
const unb64 = (text) => new Uint8Array(Buffer.from(String(text ?? ""), "base64"));
const writeLength = os.endianness() === "LE" ? "writeUInt32LE" : "writeUInt32BE";
const readLength = os.endianness() === "LE" ? "readUInt32LE" : "readUInt32BE";

export function frame(object) {
  const body = Buffer.from(JSON.stringify(object), "utf8");
  const head = Buffer.alloc(4);
  head[writeLength](body.length);
  return Buffer.concat([head, body]);
}

function seal(object, theirPublic, mySecret) {
  const nonce = nacl.randomBytes(24);
  const box = nacl.box(Buffer.from(JSON.stringify(object)), nonce, theirPublic, mySecret);
  return { nonce: b64(nonce), box: b64(box) };
}

function unseal(message, theirPublic, mySecret) {
  const plain = nacl.box.open(unb64(message.box), unb64(message.nonce), theirPublic, mySecret);
  return plain ? JSON.parse(Buffer.from(plain).toString("utf8")) : null;
}

// The same code the extension and the real desktop program show.
export function associationCode(desktopPublic, extensionPublic) {
  const hash = nacl.hash(Buffer.concat([Buffer.from("Tollivar association 1"),
    Buffer.from(desktopPublic), Buffer.from(extensionPublic)]));
  const digits = String(Buffer.from(hash.subarray(0, 4)).readUInt32BE(0) % 1000000).padStart(6, "0");
  return `${digits.slice(0, 3)} ${digits.slice(3)}`;
}

export function socketPathIn(runtimeDir) {
  return path.join(runtimeDir, "tollivar", "browser.socket");
}

/**
 * Starts the fake on $runtimeDir/tollivar/browser.socket.
 * options: entries [{title, user, password, site, totp?}], signedIn (true), allow ("auto",
 * "manual" or "refuse"), keys (a nacl box pair; new by default), trustAll (answer "prove" to
 * any extension key), claimUnknown (answer "unknown" even to an allowed key).
 * Every message it gets is in `received`, each request's plain text in `requests`.
 * With holdChecks set, the answers to `check` wait in heldChecks until releaseChecks().
 */
export async function startFakeDesktop(runtimeDir, options = {}) {
  const keys = options.keys ?? nacl.box.keyPair();
  const fake = {
    keys,
    publicKey: b64(keys.publicKey),
    entries: (options.entries ?? []).map((entry) => ({ ...entry })),
    signedIn: options.signedIn ?? true,
    allow: options.allow ?? "auto",
    trustAll: options.trustAll ?? false,
    holdChecks: false,
    heldChecks: [], // the answers to check that wait for releaseChecks()
    associated: new Set(),
    received: [], // {action, ...} of every frame, boxes left closed
    requests: [], // the plain requests
    asked: [], // the association questions, each {code, answer(yes)}
    sockets: new Set(),
  };
  const waiters = [];
  const note = () => {
    for (const waiter of [...waiters]) waiter();
  };

  fake.waitFor = (predicate, what = "the fake desktop's condition", timeout = 15000) =>
    new Promise((resolve, reject) => {
      const check = () => {
        const value = predicate(fake);
        if (value) {
          clearTimeout(timer);
          waiters.splice(waiters.indexOf(check), 1);
          resolve(value);
        }
      };
      const timer = setTimeout(() => {
        waiters.splice(waiters.indexOf(check), 1);
        reject(new Error(`timed out waiting for ${what}`));
      }, timeout);
      waiters.push(check);
      check();
    });
  fake.actions = () => fake.received.map((message) => message.action);
  fake.requestsOf = (type) => fake.requests.filter((request) => request.type === type);

  function siteOf(url) {
    try {
      return new URL(url).hostname;
    } catch {
      return "";
    }
  }

  function answer(request) {
    const site = siteOf(request.url);
    const named = (entry) => fake.entries.find((e) => e.title === entry?.title && e.user === entry?.user);
    switch (request.type) {
      case "logins":
        return {
          entries: fake.entries.filter((e) => e.site === site).map((e) => ({
            title: e.title, user: e.user, why: `URL: https://${e.site} in its notes`,
            allowed: true, totp: Boolean(e.totp),
          })),
        };
      case "fill": {
        const entry = named(request.entry);
        if (!entry || entry.site !== site) return { error: "refused", message: "No such entry for this site." };
        if (request.what === "user") return { user: entry.user };
        if (request.what === "password") return { password: entry.password };
        if (request.what === "totp") return { totp: entry.totp ?? "" };
        return { user: entry.user, password: entry.password, ...(entry.totp ? { totp: entry.totp } : {}) };
      }
      case "check": {
        const same = fake.entries.filter((e) => e.site === site && e.user === request.user);
        if (same.some((e) => e.password === request.password)) return { known: true };
        return {
          known: false,
          update: same[0] ? { title: same[0].title, user: same[0].user } : null,
          title: site,
        };
      }
      case "save": {
        const entry = { title: request.title, user: request.user, password: request.password, site };
        fake.entries.push(entry);
        return { saved: { title: entry.title, user: entry.user } };
      }
      case "update": {
        const entry = named(request.entry);
        if (!entry) return { error: "refused", message: "No such entry." };
        entry.password = request.password;
        return { saved: { title: entry.title, user: entry.user } };
      }
      case "remember": {
        const entry = named(request.entry);
        if (!entry) return { error: "refused", message: "No such entry." };
        return { saved: { title: entry.title, user: entry.user } };
      }
      case "generate":
        return { password: "Gen-" + b64(nacl.randomBytes(12)) };
      default:
        return { error: "malformed", message: "Unknown request." };
    }
  }

  function serve(socket) {
    fake.sockets.add(socket);
    let buffered = Buffer.alloc(0);
    const conn = { extension: null, session: null, desk: null, challenge: null, proof: null,
      ready: false, seen: new Set() };
    const send = (object) => socket.write(frame(object));

    function onMessage(message) {
      fake.received.push(message);
      if (message.action === "show") {
        note();
        return;
      }
      if (!fake.signedIn && message.action !== "hello") {
        note();
        return; // a signed-out program answers nothing but show and hello
      }
      switch (message.action) {
        case "host":
          break;
        case "hello": {
          conn.extension = unb64(message.key);
          conn.session = unb64(message.session);
          conn.challenge = message.challenge;
          conn.ready = false;
          if (!fake.signedIn) {
            send({ action: "hello", state: "signed-out" });
          } else if ((fake.associated.has(message.key) || fake.trustAll) && !options.claimUnknown) {
            conn.desk = nacl.box.keyPair();
            conn.proof = b64(nacl.randomBytes(32));
            send({ action: "hello", state: "prove", key: fake.publicKey,
              ...seal({ challenge: conn.challenge, session: b64(conn.desk.publicKey), proof: conn.proof },
                conn.extension, keys.secretKey) });
          } else {
            send({ action: "hello", state: "unknown", key: fake.publicKey });
          }
          break;
        }
        case "associate": {
          send({ action: "associate", state: "asked" });
          const extensionKey = b64(conn.extension);
          const challenge = conn.challenge;
          const question = {
            code: associationCode(keys.publicKey, conn.extension),
            answer(yes) {
              if (yes) {
                fake.associated.add(extensionKey);
                send({ action: "associate", state: "allowed", ...seal({ challenge }, conn.extension, keys.secretKey) });
              } else {
                send({ action: "associate", state: "refused" });
              }
            },
          };
          fake.asked.push(question);
          if (fake.allow === "auto") question.answer(true);
          else if (fake.allow === "refuse") question.answer(false);
          break;
        }
        case "prove": {
          const proved = conn.desk && unseal(message, conn.session, conn.desk.secretKey);
          if (!proved || proved.proof !== conn.proof) {
            send({ action: "error", error: "proof", message: "The extension did not prove its key." });
            socket.end();
            break;
          }
          conn.ready = true;
          send({ action: "ready", ...seal({ browser: "Fake" }, conn.session, conn.desk.secretKey) });
          break;
        }
        case "request": {
          if (!conn.ready || conn.seen.has(message.nonce)) {
            send({ action: "error", error: "malformed", message: "Not ready, or a nonce seen before." });
            break;
          }
          conn.seen.add(message.nonce);
          const request = unseal(message, conn.session, conn.desk.secretKey);
          if (!request) {
            send({ action: "error", error: "malformed", message: "The box did not open." });
            break;
          }
          fake.requests.push(request);
          const reply = { id: request.id, ...answer(request) };
          const deliver = () => send({ action: "reply", ...seal(reply, conn.session, conn.desk.secretKey) });
          if (request.type === "check" && fake.holdChecks) fake.heldChecks.push(deliver);
          else deliver();
          break;
        }
        default:
          send({ action: "error", error: "unknown-action", message: "Unknown action." });
      }
      note();
    }

    socket.on("data", (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      while (buffered.length >= 4) {
        const length = buffered[readLength](0);
        if (buffered.length < 4 + length) break;
        const body = buffered.subarray(4, 4 + length).toString("utf8");
        buffered = buffered.subarray(4 + length);
        onMessage(JSON.parse(body));
      }
    });
    socket.on("error", () => {});
    socket.on("close", () => {
      fake.sockets.delete(socket);
      note();
    });
  }

  const socketPath = socketPathIn(runtimeDir);
  fs.mkdirSync(path.dirname(socketPath), { recursive: true, mode: 0o700 });
  fs.rmSync(socketPath, { force: true });
  const server = net.createServer(serve);
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(socketPath, resolve);
  });
  fs.chmodSync(socketPath, 0o600);
  fake.socketPath = socketPath;

  fake.releaseChecks = () => {
    fake.holdChecks = false;
    for (const deliver of fake.heldChecks.splice(0)) deliver();
  };

  // Ends every connection, as a sign-out does; the host exits with it.
  fake.dropConnections = () => {
    for (const socket of fake.sockets) socket.destroy();
  };
  fake.close = async () => {
    fake.dropConnections();
    await new Promise((resolve) => server.close(resolve));
    fs.rmSync(socketPath, { force: true });
  };
  return fake;
}
