// The side of a scenario script that talks to the interface test running it: one JSON line a
// step on standard output, and a line with "wait" answered "ok" on standard input once the
// test has done what it asks (tests/ui/BrowserTest.cpp).
import readline from "node:readline";

import * as h from "./harness.mjs";

const lines = readline.createInterface({ input: process.stdin })[Symbol.asyncIterator]();
let failed = 0;

export function say(event) {
  process.stdout.write(`${JSON.stringify(event)}\n`);
}

// Asks the test to do something, and waits until it has.
export async function ask(event) {
  say({ ...event, wait: true });
  const answer = await lines.next();
  if (answer.done || answer.value !== "ok") throw new Error(`the test answered ${answer.value}`);
}

export function check(name, ok, detail = "") {
  if (!ok) failed += 1;
  say({ event: "check", name, ok: Boolean(ok), detail: String(detail) });
}

// The code the popup shows while the desktop program asks, without its space.
export async function shownCode(popup) {
  const text = await h.waitUntil(async () => {
    const words = await h.popupText(popup);
    return /the code is (\d{3}) ?(\d{3})/.test(words) && words;
  }, "the association code in the popup");
  const [, a, b] = text.match(/the code is (\d{3}) ?(\d{3})/);
  return a + b;
}

// Runs the scenario, says it is done, and ends the process with its verdict.
export function run(main) {
  main().then(() => {
    say({ event: "done", failed });
    process.exit(failed === 0 ? 0 : 1);
  }, (error) => {
    say({ event: "check", name: "the scenario runs to its end", ok: false, detail: error.stack });
    process.exit(1);
  });
}
