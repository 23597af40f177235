// The extension in Chromium against the real desktop program, which the interface test that
// runs this script serves in its own process. One JSON line a step on standard output: the
// test answers the desktop's questions as the lines say, and a line with "wait" is answered
// "ok" on standard input once the test has done what it asks.
//
// The vault the test signs in to holds:
//   GitHub       octo     URL: http://github.test
//   github.test  second   (matched by its title)
//   Bank         alice    URL: https://bank.test
//   Codes        coder    URL: http://otp.test, TOTP: JBSWY3DPEHPK3PXP
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";

import * as h from "./harness.mjs";
import { ask, check, run, say, shownCode } from "./scenario.mjs";

// A popup that a Fill may have closed already.
const closed = (popup) => popup.close().catch(() => {});

async function entriesFor(session, site, host) {
  await session.page.goto(site.url(host));
  const popup = await h.openPopup(session);
  const entries = await h.popupEntries(popup);
  const words = await h.popupText(popup);
  await closed(popup);
  return { titles: entries.map((e) => e.title).sort(), words };
}

// The frames the extension sent the host, recorded by a wrapper around it.
function recordingHost(dir) {
  const log = path.join(dir, "from-browser.bin");
  const wrapper = path.join(dir, "recording-host.sh");
  fs.writeFileSync(wrapper, `#!/bin/bash\ntee -a "${log}" | "${h.settings.host}" "$@"\n`, { mode: 0o700 });
  return { wrapper, log };
}

function framesOf(bytes) {
  const frames = [];
  for (let at = 0; at + 4 <= bytes.length;) {
    const size = bytes.readUInt32LE(at);
    frames.push(bytes.subarray(at + 4, at + 4 + size).toString("utf8"));
    at += 4 + size;
  }
  return frames;
}

// Sends frames on the desktop program's socket as a host would, and gives what came back
// until the program closes the connection or a second passes without a word.
function replay(socketPath, frames) {
  return new Promise((resolve) => {
    const answers = [];
    let buffer = Buffer.alloc(0);
    const socket = net.connect(socketPath);
    let quiet = null;
    const finish = () => {
      socket.destroy();
      resolve(answers);
    };
    const wait = () => {
      clearTimeout(quiet);
      quiet = setTimeout(finish, 1000);
    };
    socket.on("connect", () => {
      for (const frame of frames) {
        const body = Buffer.from(frame, "utf8");
        const size = Buffer.alloc(4);
        size.writeUInt32LE(body.length);
        socket.write(Buffer.concat([size, body]));
      }
      wait();
    });
    socket.on("data", (data) => {
      buffer = Buffer.concat([buffer, data]);
      while (buffer.length >= 4 && buffer.length >= 4 + buffer.readUInt32LE(0)) {
        const size = buffer.readUInt32LE(0);
        answers.push(JSON.parse(buffer.subarray(4, 4 + size).toString("utf8")));
        buffer = buffer.subarray(4 + size);
      }
      wait();
    });
    socket.on("close", finish);
    socket.on("error", finish);
  });
}

async function main() {
  const site = await h.startSite();
  const recorded = recordingHost(h.tempDir("tollivar-recording-"));
  const realHost = h.settings.host;
  h.settings.host = recorded.wrapper;
  const session = await h.startChromium();
  h.settings.host = realHost;
  const second = await h.startChromium();
  try {
    // Both browsers' hosts look for the program in their own runtime folder: the test
    // serves the first, and links the second's socket to it.
    await ask({ event: "serve", socket: path.join(session.runtimeDir, "tollivar", "browser.socket") });
    fs.mkdirSync(path.join(second.runtimeDir, "tollivar"), { mode: 0o700 });
    fs.symlinkSync(path.join(session.runtimeDir, "tollivar", "browser.socket"),
      path.join(second.runtimeDir, "tollivar", "browser.socket"));

    // The first association: the codes agree and the test allows it.
    await session.page.goto(site.url("github.test"));
    let popup = await h.openPopup(session);
    const code = await shownCode(popup);
    say({ event: "code", code, answer: "allow" });
    await h.waitUntil(async () => (await h.popupEntries(popup)).length > 0, "the entries once allowed");
    const listed = (await h.popupEntries(popup)).map((e) => `${e.title}|${e.user}|${e.why}`).sort();
    check("the popup lists github.test's entries", JSON.stringify(listed) === JSON.stringify([
      "GitHub|octo|URL: http://github.test in its notes",
      "github.test|second|its title is github.test",
    ]), JSON.stringify(listed));

    // Fill: the desktop asks once whether the site may have the entry; the page sees both.
    await h.clickButton(popup, "Fill", "GitHub");
    const values = await h.waitUntil(async () => {
      const now = await h.fieldValues(session.page.mainFrame());
      return now.password && now;
    }, "the filled password", 20000).catch((error) => ({ error: error.message }));
    check("Fill puts in the user name and the password", values.username === "octo" &&
      values.password === "pw-github-1", JSON.stringify({ username: values.username, error: values.error }));
    check("the hidden and invisible fields stay empty", values.csrf === "token-1" &&
      ["trap-none", "trap-invisible", "trap-tiny", "trap-password"].every((n) => values[n] === ""));
    const seen = await session.page.evaluate(() => window.seen.map((e) => `${e.type}:${e.name}`));
    check("the page's script saw input and change events", seen.includes("input:username") &&
      seen.includes("change:password"), seen.join(","));
    await closed(popup);

    // Look-alike names and an http page of an https entry get nothing.
    for (const host of ["github.test.evil.test", "notgithub.test", "bank.test"]) {
      const { titles, words } = await entriesFor(session, site, host);
      check(`${host} gets no entry`, titles.length === 0 && /No logins/.test(words), titles.join(","));
    }

    // The one-time code goes into the field meant for it; the code is oathtool's.
    await session.page.goto(site.url("otp.test", "/otp.html"));
    popup = await h.openPopup(session);
    await h.clickButton(popup, "Fill", "Codes");
    const filled = await h.waitUntil(async () => (await h.fieldValues(session.page.mainFrame())).code,
      "the one-time code", 20000).catch(() => "");
    const codes = [0, -30].map((shift) => execFileSync("oathtool",
      ["--totp", "-b", "JBSWY3DPEHPK3PXP", `--now=@${Math.floor(Date.now() / 1000) + shift}`]).toString().trim());
    check("the one-time code field gets oathtool's code", codes.includes(filled), `${filled} not ${codes}`);
    await closed(popup);

    // A login the vault does not hold: the offer saves exactly one entry once told to.
    const page = session.page;
    await page.goto(site.url("github.test"));
    await page.type("input[name=username]", "newbie");
    await page.type("input[name=password]", "pw-newbie-9");
    await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
    const bar = await h.extensionFrame(page, "button.save");
    await h.clickButton(bar, "Save");
    await ask({ event: "saved", title: "github.test (2)", user: "newbie" });

    // A second browser, another key: nothing until it is allowed, and the test denies it.
    await second.page.goto(site.url("github.test"));
    const other = await h.openPopup(second);
    const otherCode = await shownCode(other);
    check("another extension gets another code", otherCode !== code, `${otherCode} ${code}`);
    say({ event: "code", code: otherCode, answer: "deny" });
    await h.waitUntil(async () => /did not allow/.test(await h.popupText(other)), "the refusal")
      .catch(() => {});
    check("a denied extension lists nothing", (await h.popupEntries(other)).length === 0,
      await h.popupText(other));
    await closed(other);

    // What the first extension sent, replayed on a connection of its own, proves nothing.
    const sent = framesOf(fs.readFileSync(recorded.log)).filter((f) => !f.includes('"show"'));
    const answers = await replay(path.join(session.runtimeDir, "tollivar", "browser.socket"),
      [JSON.stringify({ action: "host", browser: "Chromium", extension: h.CHROMIUM_ID }), ...sent]);
    const actions = answers.map((a) => a.error ? `error:${a.error}` : a.action);
    check("a replayed association is refused", actions.includes("error:proof") &&
      !actions.includes("ready") && !actions.includes("reply"), actions.join(","));

    // Signed out, the program answers nothing but that.
    await ask({ event: "sign-out" });
    const { titles, words } = await entriesFor(session, site, "github.test");
    check("signed out, the popup says so", titles.length === 0 &&
      /Tollivar is signed out/.test(words), words);
  } finally {
    await second.close();
    await session.close();
    await site.close();
    fs.rmSync(path.dirname(recorded.log), { recursive: true, force: true });
  }
}

run(main);
