// The extension in Chromium, against a fake Tollivar desktop program on the browser socket.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { associationCode } from "./fake-desktop.mjs";
import * as h from "./harness.mjs";

const skip = h.missing();

const ALICE = { title: "Login test", user: "alice", password: "pw-alice-7431", site: "login.test" };

// Nothing of a password may be in the extension's storage.
async function assertNothingStored(session, secrets) {
  const stored = JSON.stringify(await h.storedData(session));
  for (const secret of secrets) assert.ok(!stored.includes(secret), "a password is in storage.local");
  assert.deepEqual(Object.keys(JSON.parse(stored)).sort(), ["desktopKey", "extensionKey"]);
}

describe("the extension in Chromium", { skip: skip ?? false }, () => {
  test("association: the popup shows the desktop's code, then the logins once allowed", () =>
    h.withChromium({ fake: { allow: "manual", entries: [ALICE] } }, async ({ site, session, fake }) => {
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      await fake.waitFor((f) => f.asked.length === 1, "the association question");
      const extensionKey = Buffer.from(fake.received.find((m) => m.action === "hello").key, "base64");
      const code = associationCode(fake.keys.publicKey, extensionKey);
      assert.equal(fake.asked[0].code, code);
      assert.match(await h.popupText(popup), new RegExp(`Allow this browser in Tollivar: the code is ${code}`));
      assert.deepEqual(fake.requests, [], "no request before the association");

      fake.asked[0].answer(true);
      await h.waitUntil(async () => (await h.popupEntries(popup)).length === 1, "the listed entry");
      const [entry] = await h.popupEntries(popup);
      assert.equal(entry.title, "Login test");
      assert.equal(entry.user, "alice");
      assert.equal(entry.why, "URL: https://login.test in its notes");
      assert.deepEqual(fake.actions(), ["host", "hello", "associate", "hello", "prove", "request"]);
      assert.deepEqual(fake.requests[0], { type: "logins", url: site.url("login.test"), id: fake.requests[0].id });
      await popup.close();

      // The pinned key is kept: a new connection proves itself without asking again.
      fake.dropConnections();
      const again = await h.openPopup(session);
      assert.equal((await h.popupEntries(again)).length, 1);
      assert.equal(fake.asked.length, 1);

      await h.clickButton(again, "Remember this site", "Login test");
      await h.waitUntil(async () => /from now on/.test(await h.popupText(again)), "the popup's note");
      assert.deepEqual(fake.requestsOf("remember").map(({ id, ...rest }) => rest),
        [{ type: "remember", url: site.url("login.test"), entry: { title: "Login test", user: "alice" } }]);
    }));

  test("a refused association is not pinned and the popup says so", () =>
    h.withChromium({ fake: { allow: "refuse", entries: [ALICE] } }, async ({ site, session, fake }) => {
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      await h.waitUntil(async () => /did not allow/.test(await h.popupText(popup)), "the refusal");
      assert.equal(fake.requestsOf("logins").length, 0);
      const stored = await h.storedData(session);
      assert.equal(stored.desktopKey, undefined);
    }));

  test("Fill puts the user name and password into the visible fields only, as typing would", () =>
    h.withChromium({ fake: { entries: [ALICE] } }, async ({ site, session, fake }) => {
      await h.trust(session, fake);
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      await h.clickButton(popup, "Fill", "Login test");
      const page = session.page;
      await h.waitUntil(async () => (await h.fieldValues(page.mainFrame())).password, "the filled password");
      const values = await h.fieldValues(page.mainFrame());
      assert.equal(values.username, "alice");
      assert.equal(values.password, ALICE.password);
      // The hidden, invisible and zero-size fields keep what they had.
      assert.equal(values.csrf, "token-1");
      for (const trap of ["trap-none", "trap-invisible", "trap-tiny", "trap-password"]) {
        assert.equal(values[trap], "", `${trap} was filled`);
      }
      const seen = await page.evaluate(() => window.seen.map((e) => `${e.type}:${e.name}`));
      assert.deepEqual(seen, ["input:username", "change:username", "input:password", "change:password"]);
      assert.equal(await page.evaluate(() => window.submitted), 0, "Fill sent the form");
      assert.deepEqual(fake.requestsOf("fill").map((r) => [r.url, r.entry, r.what]),
        [[site.url("login.test"), { title: "Login test", user: "alice" }, "login"]]);
      await assertNothingStored(session, [ALICE.password]);
    }));

  test("the one-time-code field gets the entry's code", () =>
    h.withChromium({ fake: { entries: [{ ...ALICE, site: "otp.test", totp: "492 817".replace(" ", "") }] } },
      async ({ site, session, fake }) => {
        await h.trust(session, fake);
        await session.page.goto(site.url("otp.test", "/otp.html"));
        const popup = await h.openPopup(session);
        const [entry] = await h.popupEntries(popup);
        assert.ok(entry.buttons.includes("Copy one-time code"));
        await h.clickButton(popup, "Fill", "Login test");
        await h.waitUntil(async () => (await h.fieldValues(session.page.mainFrame())).code === "492817",
          "the code in its field");
        const seen = await session.page.evaluate(() => window.seen.map((e) => `${e.type}:${e.name}`));
        assert.deepEqual(seen, ["input:code", "change:code"]);
      }));

  test("the copy buttons put just what they name on the clipboard", () =>
    h.withChromium({ fake: { entries: [{ ...ALICE, totp: "271828" }] } }, async ({ site, session, fake }) => {
      await h.trust(session, fake);
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      await session.browser.defaultBrowserContext().overridePermissions(session.origin.slice(0, -1),
        ["clipboard-read", "clipboard-sanitized-write"]);
      const cases = [["Copy user name", "user", "alice"], ["Copy password", "password", ALICE.password],
        ["Copy one-time code", "totp", "271828"]];
      for (const [label, what, value] of cases) {
        await h.clickButton(popup, label, "Login test");
        await h.waitUntil(async () => /^Copied/m.test(await popup.$eval("#note", (n) => n.textContent)), label);
        assert.equal(await popup.evaluate(() => navigator.clipboard.readText()), value, label);
        assert.equal(fake.requestsOf("fill").at(-1).what, what);
        await popup.$eval("#note", (n) => (n.textContent = ""));
      }
      await assertNothingStored(session, [ALICE.password]);
    }));

  // After a sent form Tollivar does not know, the bar at the top offers to keep it.
  const offers = [
    { name: "Save", user: "bob", password: "pw-bob-new-1", words: "Save the login for login.test in Tollivar?",
      sent: { type: "save", title: "login.test", user: "bob", password: "pw-bob-new-1" } },
    { name: "Not now", user: "bob", password: "pw-bob-new-2", words: "Save the login for login.test in Tollivar?",
      sent: null },
    { name: "Update", user: "alice", password: "pw-alice-new", words: "Update the password of Login test?",
      sent: { type: "update", entry: { title: "Login test", user: "alice" }, password: "pw-alice-new" } },
  ];
  for (const offer of offers) {
    test(`the save offer after a sent form: ${offer.name}`, () =>
      h.withChromium({ fake: { entries: [ALICE] } }, async ({ site, session, fake }) => {
        await h.trust(session, fake);
        const page = session.page;
        const url = site.url("login.test");
        await page.goto(url);
        await page.type("input[name=username]", offer.user);
        await page.type("input[name=password]", offer.password);
        await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
        assert.equal(new URL(page.url()).pathname, "/welcome.html");

        const bar = await h.extensionFrame(page, "button.save");
        assert.equal(await bar.$eval(".question", (p) => p.textContent), offer.words);
        // The popup shows the same offer at its top.
        const popup = await h.openPopup(session);
        assert.equal(await popup.$eval("#offer p", (p) => p.textContent), offer.words);
        await popup.close();
        assert.deepEqual(fake.requestsOf("check").map((r) => [r.url, r.user, r.password]),
          [[url, offer.user, offer.password]]);
        assert.equal(fake.requestsOf("save").length + fake.requestsOf("update").length, 0,
          "saved before the user said yes");
        await h.clickButton(bar, offer.name);
        await h.waitUntil(() => page.frames().every((f) => !f.url().includes("/list.html")) ||
          (offer.sent && fake.requests.some((r) => r.type === offer.sent.type)), "the answer to be taken");
        await h.sleep(300);
        const saves = fake.requests.filter((r) => r.type === "save" || r.type === "update")
          .map(({ id, ...rest }) => rest);
        assert.deepEqual(saves, offer.sent ? [{ ...offer.sent, url }] : []);
        // Answered: another page of the tab offers nothing.
        await page.goto(site.url("login.test", "/welcome.html"));
        await h.sleep(500);
        assert.ok(page.frames().every((f) => !f.url().includes("/list.html")));
        await assertNothingStored(session, [offer.password, ALICE.password]);
      }));
  }

  // The check's answer races the page the form leads to: the bar comes up once either way.
  const races = [
    { name: "the next page has asked before the answer", // pushed to the new page
      async answer({ page, site, fake }) {
        await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
        await fake.waitFor((f) => f.heldChecks.length === 1, "the check");
        await h.sleep(500); // time for the new page's script to ask
        assert.ok(page.frames().every((f) => !f.url().includes("/list.html")), "an offer before the check's answer");
        fake.releaseChecks();
      } },
    { name: "the answer comes while the form's page is gone and the next one still loads", // pulled by it
      async answer({ page, site, fake }) {
        const release = site.hold("/welcome.html");
        await page.click("button[type=submit]");
        await h.waitUntil(() => page.url().endsWith("/welcome.html"), "the next page");
        await fake.waitFor((f) => f.heldChecks.length === 1, "the check");
        fake.releaseChecks();
        await h.sleep(500); // time for the background to try the page that has gone
        release();
      } },
  ];
  for (const race of races) {
    test(`the save offer when ${race.name}`, () =>
      h.withChromium({ fake: { entries: [ALICE] } }, async ({ site, session, fake }) => {
        await h.trust(session, fake);
        const page = session.page;
        await page.goto(site.url("login.test"));
        await page.type("input[name=username]", "bob");
        await page.type("input[name=password]", "pw-bob-race");
        fake.holdChecks = true;
        await race.answer({ page, site, fake });
        const bar = await h.extensionFrame(page, "button.save");
        assert.equal(await bar.$eval(".question", (p) => p.textContent), "Save the login for login.test in Tollivar?");
        await h.sleep(500);
        assert.equal(page.frames().filter((f) => f.url().includes("/list.html")).length, 1, "the bar is not up once");
        assert.equal(fake.requestsOf("check").length, 1);
        await assertNothingStored(session, ["pw-bob-race", ALICE.password]);
      }));
  }

  test("signed out: the popup says so and Open Tollivar asks for the window", () =>
    h.withChromium({ fake: { signedIn: false, entries: [ALICE] } }, async ({ site, session, fake }) => {
      await h.trust(session, fake);
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      assert.match(await h.popupText(popup), /Tollivar is signed out/);
      assert.ok(!fake.actions().includes("show"));
      await h.clickButton(popup, "Open Tollivar");
      await fake.waitFor((f) => f.actions().includes("show"), "show");
      assert.deepEqual(fake.requests, []);
      await popup.close();

      // Signed in on the same connection: the next popup says hello again and lists.
      fake.signedIn = true;
      const again = await h.openPopup(session);
      assert.deepEqual((await h.popupEntries(again)).map((e) => e.title), ["Login test"]);
    }));

  test("nothing on the socket: the popup gives the host's words on starting Tollivar", () =>
    h.withChromium({}, async ({ site, session }) => {
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      assert.match(await h.popupText(popup), /Tollivar is not running\. Start it/);
    }));

  test("no native host installed: the popup says how to get it", () =>
    h.withChromium({ host: false }, async ({ site, session }) => {
      await session.page.goto(site.url("login.test"));
      const popup = await h.openPopup(session);
      assert.match(await h.popupText(popup), /browser helper is not installed/);
    }));

  // Another program on the socket, with a key other than the one this browser allowed.
  for (const [name, impostor] of [["it claims the association", {}], ["it asks to be allowed", { claimUnknown: true }]]) {
    test(`a desktop program with another key is refused: ${name}`, async () => {
      const { startFakeDesktop } = await import("./fake-desktop.mjs");
      await h.withChromium({ fake: { entries: [ALICE] } }, async ({ site, session, fake }) => {
        await h.trust(session, fake);
        await session.page.goto(site.url("login.test"));
        assert.equal((await h.popupEntries(await h.openPopup(session))).length, 1);
        await fake.close();
        const other = await startFakeDesktop(session.runtimeDir, { entries: [ALICE], trustAll: true, ...impostor });
        try {
          const popup = await h.openPopup(session);
          assert.match(await h.popupText(popup), /The program on Tollivar's socket is not the Tollivar you allowed\./);
          assert.deepEqual(other.actions(), ["host", "hello"]);
          assert.deepEqual((await h.storedData(session)).desktopKey, fake.publicKey);
        } finally {
          await other.close();
        }
      });
    });
  }

  test("a form in a cross-origin frame is filled only with its own site's entry", () =>
    h.withChromium({
      fake: { entries: [{ ...ALICE, title: "Outer", user: "outer-user", password: "pw-outer", site: "outer.test" },
        { ...ALICE, title: "Inner", user: "inner-user", password: "pw-inner", site: "inner.test" }] },
    }, async ({ site, session, fake }) => {
      await h.trust(session, fake);
      const page = session.page;
      await page.goto(site.url("outer.test", "/outer.html"));
      const inner = await h.waitUntil(() => page.frames().find((f) => f.url().includes("inner.test")), "the frame");
      await inner.waitForSelector("input[name=password]");

      // The popup lists the tab's site; its Fill leaves the other site's form alone.
      const popup = await h.openPopup(session);
      assert.deepEqual((await h.popupEntries(popup)).map((e) => e.title), ["Outer"]);
      await h.clickButton(popup, "Fill", "Outer");
      await h.waitUntil(() => fake.requestsOf("fill").length === 1, "the fill request");
      await h.sleep(500);
      assert.equal((await h.fieldValues(inner)).password, "");

      // The frame's own mark lists and fills the frame's own site's entry.
      await h.clickMark(page, inner, "input[name=username]");
      const list = await h.extensionFrame(page, "button.fill");
      assert.deepEqual(await list.$$eval(".title", (t) => t.map((x) => x.textContent)), ["Inner"]);
      await h.clickButton(list, "Fill", "Inner");
      await h.waitUntil(async () => (await h.fieldValues(inner)).password === "pw-inner", "the frame's fill");
      assert.equal((await h.fieldValues(inner)).username, "inner-user");
      assert.deepEqual(fake.requests.filter((r) => r.type !== "check").map((r) => [r.type, new URL(r.url).hostname]),
        [["logins", "outer.test"], ["fill", "outer.test"], ["logins", "inner.test"], ["fill", "inner.test"]]);
    }));

  test("a new-password field gets a generated password in both fields, then the save offer", () =>
    h.withChromium({ fake: { entries: [] } }, async ({ site, session, fake }) => {
      await h.trust(session, fake);
      const page = session.page;
      await page.goto(site.url("signup.test", "/signup.html"));
      await page.type("input[name=email]", "carol@example.org");
      await h.clickMark(page, page.mainFrame(), "input[name=new]");
      const offer = await h.extensionFrame(page, "button.generate");
      await h.clickButton(offer, "Generate");
      await fake.waitFor((f) => f.requestsOf("generate").length === 1, "generate");
      const values = await h.waitUntil(async () => {
        const v = await h.fieldValues(page.mainFrame());
        return v.new && v;
      }, "the generated password");
      assert.match(values.new, /^Gen-/);
      assert.equal(values.confirm, values.new);
      await Promise.all([page.waitForNavigation(), page.click("button[type=submit]")]);
      const bar = await h.extensionFrame(page, "button.save");
      await h.clickButton(bar, "Save");
      const [save] = await fake.waitFor((f) => f.requestsOf("save").length === 1 && f.requestsOf("save"), "save");
      assert.equal(save.user, "carol@example.org");
      assert.equal(save.password, values.new);
      await assertNothingStored(session, [values.new]);
    }));
});
