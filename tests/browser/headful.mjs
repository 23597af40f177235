// A real X display for what a headless browser cannot do: the extension's keyboard shortcut,
// which only keys from the window system reach. Xvfb on a display number it picks itself,
// openbox to give the browser's window the focus, Chromium with a window of its own, and
// xdotool to press keys through XTest. startDisplay() and startHeadfulChromium() end what they
// started in close(), and when this process exits, even on a failure.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import * as h from "./harness.mjs";

const running = new Set();
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

function start(program, args, env) {
  const child = spawn(program, args, { env, stdio: ["ignore", "ignore", "pipe", "pipe"] });
  running.add(child);
  child.on("exit", () => running.delete(child));
  child.stderr.resume();
  return child;
}

async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  const late = setTimeout(() => child.kill("SIGKILL"), 3000);
  await gone;
  clearTimeout(late);
}

// Why the shortcut cannot be pressed here, or null when it can.
export function missing() {
  for (const program of ["Xvfb", "openbox", "xdotool"]) {
    try {
      execFileSync("sh", ["-c", `command -v ${program}`], { stdio: "ignore" });
    } catch {
      return `${program} is not installed`;
    }
  }
  return h.missing();
}

/**
 * Starts Xvfb (1280x800, 24 bits) and openbox on it, in a throwaway HOME so that no user's
 * openbox settings apply. Gives {display (":N"), env (with DISPLAY), close()}.
 */
export async function startDisplay() {
  const home = h.tempDir("tollivar-display-");
  const xvfb = start("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
    process.env);
  const display = { env: null, close: null };
  let openbox = null;
  display.close = async () => {
    await stop(openbox);
    await stop(xvfb);
    fs.rmSync(home, { recursive: true, force: true });
  };
  try {
    const number = await new Promise((resolve, reject) => {
      let said = "";
      xvfb.stdio[3].on("data", (data) => {
        said += data;
        if (said.includes("\n")) resolve(said.trim());
      });
      xvfb.on("exit", (code) => reject(new Error(`Xvfb stopped at once (exit ${code})`)));
      setTimeout(() => reject(new Error("Xvfb gave no display number in 10 s")), 10000).unref();
    });
    display.display = `:${number}`;
    display.env = { ...process.env, DISPLAY: display.display, HOME: home };
    openbox = start("openbox", ["--sm-disable"], display.env);
  } catch (error) {
    await display.close();
    throw error;
  }
  display.env = { ...process.env, DISPLAY: display.display };
  return display;
}

const FLAGS = [
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-default-browser-check",
  "--password-store=basic",
  "--window-position=0,0",
  "--window-size=1200,760",
  "--host-resolver-rules=MAP *.test 127.0.0.1",
];

/**
 * Chromium with a window on display (from startDisplay), the extension installed and the host
 * set up as harness.startChromium does, in a fresh profile whose HOME and XDG_RUNTIME_DIR are
 * temporary folders. Gives {browser, dir, runtimeDir, worker, page, origin, close()}.
 */
export async function startHeadfulChromium(display) {
  const dir = h.tempDir();
  const profile = path.join(dir, "profile");
  const home = path.join(dir, "home");
  const runtimeDir = path.join(dir, "run");
  for (const folder of [profile, home, runtimeDir]) fs.mkdirSync(folder, { recursive: true, mode: 0o700 });
  fs.mkdirSync(path.join(profile, "NativeMessagingHosts"));
  fs.writeFileSync(path.join(profile, "NativeMessagingHosts", `${h.HOST_NAME}.json`), JSON.stringify({
    name: h.HOST_NAME,
    description: "Tollivar (test)",
    path: h.settings.host,
    type: "stdio",
    allowed_origins: [`chrome-extension://${h.CHROMIUM_ID}/`],
  }));
  const args = [...FLAGS];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await h.loadPuppeteer().launch({
    executablePath: h.settings.chromium,
    headless: false,
    pipe: true,
    enableExtensions: true,
    userDataDir: profile,
    defaultViewport: null,
    args,
    env: { ...display.env, HOME: home, XDG_RUNTIME_DIR: runtimeDir },
  });
  const session = { kind: "chromium", browser, dir, runtimeDir, home, origin: `chrome-extension://${h.CHROMIUM_ID}/` };
  session.close = async () => {
    await browser.close().catch(() => {});
    browser.process()?.kill("SIGKILL");
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    const id = await browser.installExtension(h.settings.extension);
    if (id !== h.CHROMIUM_ID) throw new Error(`the extension got the ID ${id}, not ${h.CHROMIUM_ID}`);
    const target = await browser.waitForTarget(
      (t) => t.type() === "service_worker" && t.url().startsWith(session.origin));
    session.worker = await target.worker();
    session.page = (await browser.pages())[0] ?? (await browser.newPage());
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

// The key the extension's command "fill-best" is bound to in this profile; "" when none.
export function shortcutOf(session, command = "fill-best") {
  return h.inBackground(session, async (name) =>
    (await chrome.commands.getAll()).find((c) => c.name === name)?.shortcut ?? "", command);
}

// Gives Chromium's window the keyboard: its tab brought to the front, the window raised and
// focused by the window manager.
export async function focusBrowser(display, session, page = session.page) {
  await page.bringToFront();
  const pid = String(session.browser.process().pid);
  // Until openbox has taken the screen, nothing activates a window: try again until then.
  await h.waitUntil(() => {
    try {
      const window = execFileSync("xdotool", ["search", "--onlyvisible", "--pid", pid], { env: display.env })
        .toString().trim().split("\n").pop();
      execFileSync("xdotool", ["windowactivate", "--sync", window], { env: display.env, timeout: 3000 });
      return true;
    } catch {
      return false;
    }
  }, "Chromium's window to have the focus");
}

// Presses keys (xdotool's names, "alt+shift+u") as the keyboard would, to the focused window.
export function pressKeys(display, keys) {
  execFileSync("xdotool", ["key", "--clearmodifiers", keys], { env: display.env });
}
