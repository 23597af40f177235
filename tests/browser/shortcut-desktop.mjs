// The extension's keyboard shortcut (Alt+Shift+U, "fill-best") against the real desktop
// program, which the interface test that runs this script serves in its own process, as for
// real-desktop.mjs and in its JSON lines. A page's own key events never reach a shortcut, so
// the keys come from the window system: Xvfb, openbox and a Chromium with a window, keys
// pressed with xdotool (headful.mjs).
//
// The vault the test signs in to holds:
//   GitHub       octo     URL: http://github.test   (the best match on github.test)
//   github.test  second   (matched by its title)
//   Bank         alice    URL: https://bank.test
//   Codes        coder    URL: http://otp.test, TOTP: JBSWY3DPEHPK3PXP
import path from "node:path";

import * as h from "./harness.mjs";
import { ask, check, run, say, shownCode } from "./scenario.mjs";
import * as x from "./headful.mjs";

// The login page's user name and password once the password is in, or what there was after
// the time allowed.
async function filledLogin(page, timeout) {
  const frame = page.mainFrame();
  return h.waitUntil(async () => {
    const now = await h.fieldValues(frame);
    return now.password && now;
  }, "the filled password", timeout).catch(() => h.fieldValues(frame));
}

// The page afresh, the browser's window focused, and the shortcut pressed on the keyboard.
async function pressShortcutOn(display, session, url) {
  await session.page.goto(url);
  await x.focusBrowser(display, session);
  x.pressKeys(display, "alt+shift+u");
}

async function main() {
  const reason = x.missing();
  if (reason) throw new Error(reason);
  const site = await h.startSite();
  const display = await x.startDisplay();
  let session = null;
  try {
    session = await x.startHeadfulChromium(display);
    await ask({ event: "serve", socket: path.join(session.runtimeDir, "tollivar", "browser.socket") });

    // Chromium grants an unpacked extension's suggested key when it installs it.
    const shortcut = await x.shortcutOf(session);
    check("a fresh profile binds fill-best to Alt+Shift+U", shortcut === "Alt+Shift+U", shortcut);

    // Associated (the test allows the code), then a first fill from the popup, which the
    // desktop asks about and the test allows.
    await session.page.goto(site.url("github.test"));
    const popup = await h.openPopup(session);
    say({ event: "code", code: await shownCode(popup), answer: "allow" });
    await h.waitUntil(async () => (await h.popupEntries(popup)).length > 0, "the entries once allowed");
    await h.clickButton(popup, "Fill", "GitHub");
    const first = await filledLogin(session.page, 20000);
    check("the first fill, asked and allowed, fills GitHub", first.username === "octo",
      first.username);
    await popup.close().catch(() => {});

    // The shortcut on a fresh page fills the best match without the popup.
    await pressShortcutOn(display, session, site.url("github.test"));
    const best = await filledLogin(session.page, 10000);
    check("Alt+Shift+U on github.test fills GitHub's user name and password",
      best.username === "octo" && best.password === "pw-github-1",
      JSON.stringify({ username: best.username, filled: Boolean(best.password) }));

    // A look-alike name has no match: the fields stay empty (the fill above took well under
    // the time given).
    await pressShortcutOn(display, session, site.url("notgithub.test"));
    await h.sleep(2000);
    const none = await h.fieldValues(session.page.mainFrame());
    check("Alt+Shift+U on notgithub.test fills nothing", none.username === "" && none.password === "",
      JSON.stringify({ username: none.username, filled: Boolean(none.password) }));
  } finally {
    await session?.close();
    await site.close();
    await display.close();
  }
}

run(main);
