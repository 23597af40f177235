"""Starts a program and prints, in milliseconds, how long it took until its first window was
visible on the X display, polling every 10 ms as a person's eye would not notice; then ends it.

Usage: first_window.py PROGRAM [ARGUMENT...]
"""
import os
import signal
import subprocess
import sys
import time

from Xlib import X, display

POLL_SECONDS = 0.010
GIVE_UP_SECONDS = 30.0


def viewable_windows(root):
    # Without a window manager every top-level window is a child of the root.
    found = set()
    for window in root.query_tree().children:
        try:
            attributes = window.get_attributes()
            geometry = window.get_geometry()
        except Exception:  # gone meanwhile
            continue
        if attributes.map_state == X.IsViewable and geometry.width > 1 and geometry.height > 1:
            found.add(window.id)
    return found


def main(argv):
    screen = display.Display()
    root = screen.screen().root
    before = viewable_windows(root)
    start = time.monotonic()
    program = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        while time.monotonic() - start < GIVE_UP_SECONDS:
            if viewable_windows(root) - before:
                print(f"{(time.monotonic() - start) * 1000:.0f}")
                return 0
            if program.poll() is not None:
                print(f"{argv[0]} ended before it showed a window", file=sys.stderr)
                return 1
            time.sleep(POLL_SECONDS)
        print(f"{argv[0]} showed no window in {GIVE_UP_SECONDS:.0f} s", file=sys.stderr)
        return 1
    finally:
        if program.poll() is None:
            os.killpg(program.pid, signal.SIGTERM)
            try:
                program.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
