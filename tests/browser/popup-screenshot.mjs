// Takes the user guide's picture of the popup listing two logins:
// node popup-screenshot.mjs <out.png> (by default $TOLLIVAR_SCREENSHOTS/browser-popup.png).
import fs from "node:fs";
import path from "node:path";
import * as h from "./harness.mjs";

const out = process.argv[2] ??
  path.join(process.env.TOLLIVAR_SCREENSHOTS ?? "screenshots", "browser-popup.png");
const why = h.missing();
if (why) {
  console.error(`popup-screenshot: skipped: ${why}`);
  process.exit(77);
}

const entries = [
  { title: "Example Mail", user: "sam@example.org", password: "not-shown-1", site: "mail.example.test", totp: "123456" },
  { title: "Example Mail (work)", user: "sam.taylor", password: "not-shown-2", site: "mail.example.test" },
];
await h.withChromium({ fake: { entries } }, async ({ site, session, fake }) => {
  await h.trust(session, fake);
  await session.page.goto(site.url("mail.example.test", "/login.html"));
  const popup = await h.openPopup(session);
  await h.waitUntil(async () => (await h.popupEntries(popup)).length === 2, "the two entries");
  await popup.evaluate(() => document.activeElement?.blur());
  const size = await popup.evaluate(() => ({
    width: document.body.scrollWidth, height: document.documentElement.scrollHeight,
  }));
  await popup.setViewport(size);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  await popup.screenshot({ path: out, clip: { x: 0, y: 0, ...size } });
});
console.log(`popup-screenshot: wrote ${out}`);
