// The extension in Firefox ESR, driven over WebDriver BiDi, against the fake desktop program.
// BiDi reaches neither the add-on's background nor its popup (it refuses to open
// moz-extension: pages), so this goes through the page: the mark and the list under it.
import assert from "node:assert/strict";
import fs from "node:fs";
import { describe, test } from "node:test";

import { associationCode } from "./fake-desktop.mjs";
import * as h from "./harness.mjs";

const skip = h.missing() ?? (fs.existsSync(h.settings.firefox) ? null : `no Firefox at ${h.settings.firefox}`);

const ALICE = { title: "Login test", user: "alice", password: "pw-alice-7431", site: "login.test" };

describe("the extension in Firefox", { skip: skip ?? false }, () => {
  test("association from the list under the field, then Fill", () =>
    h.withFirefox({ fake: { allow: "manual", entries: [ALICE] } }, async ({ site, session, fake }) => {
      const page = session.page;
      await page.goto(site.url("login.test"));
      await h.clickMark(page, page.mainFrame(), "input[name=username]");
      const list = await h.extensionFrame(page, ".status");
      await fake.waitFor((f) => f.asked.length === 1, "the association question");
      const extensionKey = Buffer.from(fake.received.find((m) => m.action === "hello").key, "base64");
      const code = associationCode(fake.keys.publicKey, extensionKey);
      assert.equal(fake.asked[0].code, code);
      assert.match(await list.evaluate(() => document.body.innerText),
        new RegExp(`Allow this browser in Tollivar: the code is ${code}`));

      fake.asked[0].answer(true);
      await h.clickButton(list, "Fill", "Login test");
      await h.waitUntil(async () => (await h.fieldValues(page.mainFrame())).password, "the filled password");
      const values = await h.fieldValues(page.mainFrame());
      assert.equal(values.username, "alice");
      assert.equal(values.password, ALICE.password);
      assert.equal(values.csrf, "token-1");
      for (const trap of ["trap-none", "trap-invisible", "trap-tiny", "trap-password"]) {
        assert.equal(values[trap], "", `${trap} was filled`);
      }
      const seen = await page.evaluate(() => window.seen.map((e) => `${e.type}:${e.name}`));
      assert.deepEqual(seen, ["input:username", "change:username", "input:password", "change:password"]);
      assert.deepEqual(fake.requestsOf("fill").map((r) => r.url), [site.url("login.test")]);

      // What the add-on keeps: its key and the desktop's, nothing of a password.
      await h.clickMark(page, page.mainFrame(), "input[name=username]");
      const again = await h.extensionFrame(page, "button.fill");
      const stored = await h.storedData(session, again);
      assert.deepEqual(Object.keys(stored).sort(), ["desktopKey", "extensionKey"]);
      assert.equal(stored.desktopKey, fake.publicKey);
      assert.ok(!JSON.stringify(stored).includes(ALICE.password));
    }));
});
