"""Drives Tollivar's desktop program and KeePassXC through the daily loop with keys sent
through XTest at a fixed rate (one every KEY_SECONDS) and times each step from its first
key: unlock, find-and-copy, add an entry with a generated password, lock. Prints the
medians as a Markdown table. bench/daily_loop.sh sets up the display, the vaults and the
folders, and calls this.

Usage: daily_loop.py make-xml FILE ENTRIES TARGET TARGET_PASSWORD
       daily_loop.py run SETTINGS.json
"""
import json
import os
import signal
import statistics
import subprocess
import sys
import threading
import time
from xml.sax.saxutils import escape

from Xlib import XK, X, Xatom, display
from Xlib.ext import xtest

KEY_SECONDS = 0.100  # 10 keys a second, as a quick typist
POLL_SECONDS = 0.005
GIVE_UP_SECONDS = 15.0
SETTLE_SECONDS = 1.0  # between steps, so that no step's tail runs into the next one's keys
# The X key names of the characters in the texts typed that are not their own key name.
KEY_NAMES = {" ": "space", "-": "minus", "@": "at", ".": "period", "!": "exclam",
             "#": "numbersign", "$": "dollar", "&": "ampersand", "_": "underscore"}


def text_keys(text):
    return [KEY_NAMES.get(c, c) for c in text]


def make_xml(path, n, target, target_password):
    """A KeePass 2 XML export of the entries tollivar_bench_vault writes, for keepassxc-cli
    import; TARGET gets TARGET_PASSWORD."""
    import base64
    import uuid

    def uid():
        return base64.b64encode(uuid.uuid4().bytes).decode()

    def field(key, value, protect=False):
        shield = ' ProtectInMemory="True"' if protect else ""
        return f"<String><Key>{key}</Key><Value{shield}>{escape(value)}</Value></String>"

    entries = []
    for i in range(n):
        title = f"site-{i:05d}"
        password = target_password if title == target else "Xk3!pQ9#mZ2$wL7&"
        entries.append(f"<Entry><UUID>{uid()}</UUID>{field('Title', title)}"
                       f"{field('UserName', f'user{i}@example.org')}"
                       f"{field('Password', password, True)}{field('Notes', 'a short note')}"
                       "</Entry>")
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="utf-8"?><KeePassFile><Meta><Generator>'
                  "Tollivar benchmark</Generator></Meta><Root><Group>"
                  f"<UUID>{uid()}</UUID><Name>Root</Name>{''.join(entries)}</Group></Root>"
                  "</KeePassFile>")


class StepFailed(Exception):
    pass


def wait_for(what, check):
    """Polls check() until it gives a time; that time, or StepFailed after GIVE_UP_SECONDS."""
    end = time.monotonic() + GIVE_UP_SECONDS
    while time.monotonic() < end:
        when = check()
        if when is not None:
            return when
        time.sleep(POLL_SECONDS)
    raise StepFailed(f"no {what} in {GIVE_UP_SECONDS:.0f} s")


class Keyboard:
    """Sends keys through XTest straight from here: xdotool took 18 to 44 ms a call, most of
    it before or after the key, which would blur the time after the last key."""

    MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}

    def __init__(self):
        self.screen = display.Display()

    def _keycodes(self, name):
        """The keycodes to hold down for a key like "a", "at", "Return" or "ctrl+f"."""
        *modifiers, key = name.split("+")
        keysym = XK.string_to_keysym(key)
        found = list(self.screen.keysym_to_keycodes(keysym))
        if not found:
            raise StepFailed(f"no key for {key}")
        keycode, index = min(found, key=lambda f: f[1])
        if index % 2 == 1:
            modifiers.append("shift")
        held = [self.screen.keysym_to_keycode(XK.string_to_keysym(self.MODIFIERS[m]))
                for m in modifiers]
        return held + [keycode]

    def press(self, name):
        """Presses and lets go of the key; gives the time the server had the press."""
        codes = self._keycodes(name)
        for code in codes:
            xtest.fake_input(self.screen, X.KeyPress, code)
        self.screen.sync()
        pressed = time.monotonic()
        for code in reversed(codes):
            xtest.fake_input(self.screen, X.KeyRelease, code)
        self.screen.sync()
        return pressed


KEYBOARD = None


def send_keys(keys):
    """Sends the keys one every KEY_SECONDS; gives the times of the first and the last."""
    global KEYBOARD
    if KEYBOARD is None:
        KEYBOARD = Keyboard()
    start = time.monotonic()
    first = last = start
    for i, key in enumerate(keys):
        delay = start + i * KEY_SECONDS - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        last = KEYBOARD.press(key)
        if i == 0:
            first = last
    return first, last


def clipboard():
    try:
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                              timeout=2)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None


class ClipboardWatch:
    """Puts a text of its own on the clipboard, then tells the time another window took the
    clipboard over (asked of the X server every POLL_SECONDS), once the clipboard is seen to
    hold the expected text; reading it through xclip takes too long to time with."""

    def __init__(self, screen, expected):
        self.screen = screen
        self.atom = screen.intern_atom("CLIPBOARD")
        self.expected = expected
        # xclip stays in the background as the owner until another program takes it over.
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"not yet", check=True)
        wait_for("clipboard of our own", lambda: clipboard() == "not yet" or None)
        self.ours = self._owner()
        self.taken = None

    def _owner(self):
        return self.screen.get_selection_owner(self.atom).id

    def __call__(self, since):
        if self.taken is None:
            if self._owner() == self.ours:
                return None
            self.taken = time.monotonic()
        held = clipboard()
        if held not in (None, "", "not yet", self.expected):
            raise StepFailed("the clipboard holds another entry's password")
        return self.taken if held == self.expected else None


class Program:
    """One program under test, started once for all its runs."""

    name = ""

    def __init__(self, settings):
        self.settings = settings
        self.process = None
        self.screen = display.Display()
        self.net_wm_name = self.screen.intern_atom("_NET_WM_NAME")
        self.utf8 = self.screen.intern_atom("UTF8_STRING")

    def titles(self):
        root = self.screen.screen().root
        clients = root.get_full_property(self.screen.intern_atom("_NET_CLIENT_LIST"),
                                         Xatom.WINDOW)
        found = []
        for window_id in (clients.value if clients else []):
            window = self.screen.create_resource_object("window", window_id)
            try:
                name = window.get_full_property(self.net_wm_name, self.utf8)
            except Exception:  # gone meanwhile
                continue
            if name:
                found.append(name.value.decode("utf-8", "replace"))
        return found

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def file_changed(self, before):
        """The time the vault file's modification time differs from before, or None."""
        try:
            now = os.stat(self.vault_file).st_mtime_ns
        except FileNotFoundError:
            return None
        return time.monotonic() if now != before else None

    def vault_time(self):
        return os.stat(self.vault_file).st_mtime_ns


class Tollivar(Program):
    name = "Tollivar"

    def __init__(self, settings):
        super().__init__(settings)
        self.frames = []  # (time read, screen) of each "first frame" line
        self.vault_file = os.path.join(settings["tollivar_home"], "AppData/Roaming/Tollivar/Data3.dat")

    def start(self):
        environment = dict(os.environ, HOME=self.settings["tollivar_home"],
                           TOLLIVAR_REPORT_FIRST_FRAMES="1")
        # It reads its layout, images and fonts from the working folder (scripts/run.sh).
        self.process = subprocess.Popen([self.settings["tollivar"]], cwd=self.settings["runtime"],
                                        env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, start_new_session=True)
        threading.Thread(target=self._read_frames, daemon=True).start()
        wait_for("sign-in screen", lambda: self._frame("login", 0))

    def _read_frames(self):
        for line in self.process.stderr:
            line = line.decode("utf-8", "replace").strip()
            if line.startswith("first frame: "):
                self.frames.append((time.monotonic(), line[len("first frame: "):]))

    def _frame(self, screen, since):
        for when, shown in list(self.frames):
            if shown == screen and when >= since:
                return when
        return None

    # The first sign-in names the user; the program remembers the name after it.
    def first_sign_in(self):
        send_keys(text_keys(self.settings["user"]) + ["Tab"]
                  + text_keys(self.settings["master"]) + ["Return"])
        wait_for("entry list", lambda: self._frame("PassDisp", 0))

    def unlock_keys(self):
        return text_keys(self.settings["master"]) + ["Return"]

    def unlocked(self, since):
        return self._frame("PassDisp", since)

    def find_keys(self, title):
        return ["ctrl+f"] + text_keys(title) + ["ctrl+c"]

    def lock_keys(self):
        return ["ctrl+l"]

    def locked(self, since):
        return self._frame("login", since)

    def add_keys(self, title, user):
        return ["ctrl+n"] + text_keys(title) + ["Tab"] + text_keys(user) + ["ctrl+g", "Return"]

    def stored(self, title, user):
        credentials = f"{self.settings['user']}\n{self.settings['master']}\n"
        shown = subprocess.run([self.settings["cli"], "show", title, "-s"], input=credentials.encode(),
                               capture_output=True, env=dict(os.environ, HOME=self.settings["tollivar_home"]))
        lines = dict(line.split(":", 1) for line in shown.stdout.decode().splitlines() if ":" in line)
        return (shown.returncode == 0 and lines.get("User name", "").strip() == user
                and len(lines.get("Password", "").strip()) >= 8)


class KeePassXC(Program):
    name = "KeePassXC"

    def __init__(self, settings):
        super().__init__(settings)
        self.vault_file = settings["keepassxc_db"]
        self.base = os.path.basename(self.vault_file)

    def start(self):
        home = self.settings["keepassxc_home"]
        environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.process = subprocess.Popen(["keepassxc", self.vault_file], env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True)
        wait_for("unlock dialog", lambda: self.locked(0))
        time.sleep(SETTLE_SECONDS)

    def _title(self, check):
        for title in self.titles():
            if title.endswith(" - KeePassXC") and check(title):
                return time.monotonic()
        return None

    def first_sign_in(self):
        send_keys(self.unlock_keys())
        wait_for("unlocked window", lambda: self.unlocked(0))

    def unlock_keys(self):
        return text_keys(self.settings["master"]) + ["Return"]

    # The window's title is "NAME - KeePassXC" open, "NAME [Locked] - KeePassXC" locked.
    def unlocked(self, since):
        return self._title(lambda t: t.startswith(self.base) and "[Locked]" not in t)

    def locked(self, since):
        return self._title(lambda t: t.startswith(self.base) and "[Locked]" in t)

    # Ctrl+C in the search field copies the password of the selected entry; 100 ms after the
    # last letter that was, in half the tries, still the entry selected before the search.
    # Down selects the first one found, and Ctrl+C in the list copies its password.
    def find_keys(self, title):
        return ["ctrl+f"] + text_keys(title) + ["Down", "ctrl+c"]

    def lock_keys(self):
        return ["ctrl+l"]

    # Ctrl+G opens the generator on the password field; Ctrl+Enter applies its password;
    # Enter is the entry form's OK.
    def add_keys(self, title, user):
        return (["ctrl+n"] + text_keys(title) + ["Tab"] + text_keys(user)
                + ["Tab", "ctrl+g", "ctrl+Return", "Return"])

    def stored(self, title, user):
        shown = subprocess.run(["keepassxc-cli", "show", "-q", "-s", self.vault_file, title],
                               input=(self.settings["master"] + "\n").encode(), capture_output=True)
        lines = dict(line.split(":", 1) for line in shown.stdout.decode().splitlines() if ":" in line)
        return (shown.returncode == 0 and lines.get("UserName", "").strip() == user
                and len(lines.get("Password", "").strip()) >= 8)


def timed(keys, done):
    """Sends the keys, waits for done(since) to give a time; (keys, ms from the first key,
    ms from the last)."""
    first, last = send_keys(keys)
    when = wait_for("result", lambda: done(first))
    return len(keys), (when - first) * 1000, (when - last) * 1000


def run_program(program, settings):
    results = {"unlock": [], "find": [], "lock": [], "add": []}
    failures = []
    program.start()
    try:
        # Untimed: the first sign-in (Tollivar learns the user name) and a lock, so that every
        # timed run starts from the same warm program.
        program.first_sign_in()
        time.sleep(SETTLE_SECONDS)
        send_keys(program.lock_keys())
        wait_for("locked", lambda: program.locked(0))
        for run in range(1, settings["runs"] + 1):
            time.sleep(SETTLE_SECONDS)
            step = "unlock"
            try:
                results["unlock"].append(timed(program.unlock_keys(), program.unlocked))
                time.sleep(SETTLE_SECONDS)
                step = "find-and-copy"
                watch = ClipboardWatch(program.screen, settings["target_password"])
                results["find"].append(timed(program.find_keys(settings["target"]), watch))
                time.sleep(SETTLE_SECONDS)
                step = "add"
                title, user = f"added-{run}", settings["add_user"]
                before = program.vault_time()
                keys, from_first, from_last = timed(program.add_keys(title, user),
                                                    lambda since: program.file_changed(before))
                time.sleep(SETTLE_SECONDS)
                if not program.stored(title, user):
                    raise StepFailed(f"{title} is not stored with its user name and a password")
                results["add"].append((keys, from_first, from_last))
                step = "lock"
                results["lock"].append(timed(program.lock_keys(), program.locked))
            except StepFailed as failure:
                failures.append(f"{program.name}, run {run}, {step}: {failure}")
                print(failures[-1], file=sys.stderr)
                break
    finally:
        program.stop()
    return results, failures


def main_run(settings_path):
    with open(settings_path, encoding="utf-8") as f:
        settings = json.load(f)
    measured = {}
    failures = []
    for kind in (Tollivar, KeePassXC):
        program = kind(settings)
        print(f"== {program.name}: {settings['runs']} runs", file=sys.stderr)
        measured[program.name], failed = run_program(program, settings)
        failures += failed
    steps = [("unlock", "unlock"), ("find", "find-and-copy"), ("add", "add (to the file written)"),
             ("lock", "lock")]
    print("| step | program | keys | runs | median from first key | median after last key |")
    print("| --- | --- | ---: | ---: | ---: | ---: |")
    for step, label in steps:
        for name in ("Tollivar", "KeePassXC"):
            rows = measured[name][step]
            if not rows:
                print(f"| {label} | {name} | | 0 | not measured | |")
                continue
            keys = "/".join(sorted({str(r[0]) for r in rows}))
            first = statistics.median(r[1] for r in rows)
            last = statistics.median(r[2] for r in rows)
            print(f"| {label} | {name} | {keys} | {len(rows)} | {first:.0f} ms | {last:.1f} ms |")
    for failure in failures:
        print(f"\nFailed: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "make-xml":
        make_xml(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
        sys.exit(0)
    if len(sys.argv) == 3 and sys.argv[1] == "run":
        sys.exit(main_run(sys.argv[2]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
