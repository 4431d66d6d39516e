#!/usr/bin/env python3
"""The screen files of the project's Xvfb displays, two of one checkout at once, as scripts/test
beside `bench/runner` or `scripts/run` (scripts/display.sh's start_own_display), or two CTest
display fixtures (scripts/display-fixture) in one build folder; real Xvfb, each display with a
Wine prefix of its own that is never made (nothing runs under Wine):
- Each display keeps its screen in a folder of its own: the file there is the one its own Xvfb
  maps, and not the other's.
- One display stopped, whichever of the two: its folder is gone, and the other's screen file is
  still there, still that display's own, and reads as a 1920x1080 screen.
- A display killed (its Xvfb and the command that held it) leaves its folder; the next start
  removes it and leaves the running display's folder as it was.
- zorta_frame_check reads the screen of the display it runs on: with DISPLAY set the folder that
  the environment gives with it; without (or without a folder), the one the fixture's file
  records with that display.
Usage: display_screens_check.py SCRIPTS_FOLDER"""
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time

# A guard against a hang only: a display starts and stops within a second or two.
LIMIT_S = 60
SCREEN = "Xvfb_screen0"

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gputest"))
import zorta_frame_check  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_cases import run_cases  # noqa: E402


def wait_ended(pid):
    """Waits until process pid has ended (gone, or a zombie), so that a start can tell."""
    deadline = time.monotonic() + LIMIT_S
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return
        except FileNotFoundError:
            return
        time.sleep(0.05)
    raise RuntimeError(f"process {pid} did not end within {LIMIT_S} s of SIGKILL")


def base_env(work, name):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "CORVANA_XVFB_FBDIR", "CORVANA_DISPLAY_FILE")}
    env["CORVANA_BUILD"] = os.path.join(work, "build")
    env["CORVANA_WINEPREFIX"] = os.path.join(work, "prefix-" + name)
    return env


class OwnDisplay:
    """A command that holds a display as scripts/test does, until its standard input ends."""
    kind = "own display"

    def __init__(self, scripts, work, name):
        self.process = subprocess.Popen(
            ["bash", "-c", 'set -eu; . "$1/display.sh"; start_own_display;'
             ' echo "$corvana_xvfb_pid $CORVANA_XVFB_FBDIR"; read -r _ || true', "-", scripts],
            env=base_env(work, name), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split(" ", 1)
        if len(line) != 2:
            self.process.kill()
            raise RuntimeError(f"start_own_display did not start: {line!r}")
        self.pid, self.fbdir = int(line[0]), line[1].rstrip("\n")
        self.base = os.path.join(work, "build", "xvfb")

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=LIMIT_S)

    def kill(self):
        self.process.kill()
        self.process.wait()
        os.kill(self.pid, signal.SIGKILL)
        wait_ended(self.pid)


class FixtureDisplay:
    """The display of a CTest run, started by display-fixture with a file of its own."""
    kind = "display fixture"

    def __init__(self, scripts, work, name):
        self.scripts, self.env = scripts, base_env(work, name)
        self.base = os.path.join(work, "build", "win64", "xvfb")
        self.file = os.path.join(work, "build", "win64", f"display-{name}.env")
        done = self.fixture("start")
        recorded = {}
        if os.path.exists(self.file):
            with open(self.file) as f:
                recorded = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        if done.returncode != 0 or "CORVANA_XVFB_PID" not in recorded:
            raise RuntimeError(f"display-fixture start ended with {done.returncode}: {done.stdout}"
                               f"{done.stderr}; recorded {recorded}")
        self.pid, self.fbdir = int(recorded["CORVANA_XVFB_PID"]), recorded["CORVANA_XVFB_FBDIR"]

    def fixture(self, action):
        return subprocess.run([os.path.join(self.scripts, "display-fixture"), action, self.file],
                              env=self.env, capture_output=True, text=True, timeout=LIMIT_S)

    def stop(self):
        self.fixture("stop")

    def kill(self):
        os.kill(self.pid, signal.SIGKILL)
        wait_ended(self.pid)


def mapped_screens(pid):
    """The screen files that process pid maps, as /proc names them (" (deleted)" once removed)."""
    try:
        with open(f"/proc/{pid}/maps") as f:
            fields = [line.rstrip("\n").split(None, 5) for line in f]
        return {f[5] for f in fields if len(f) == 6 and SCREEN in f[5]}
    except FileNotFoundError:
        return set()


def screen_faults(display, other):
    """What is wrong with display's screen file: missing, not its own, or not a 1920x1080 screen."""
    screen = os.path.join(display.fbdir, SCREEN)
    if not os.path.isfile(screen):
        return [f"no {screen}"]
    faults = []
    if mapped_screens(display.pid) != {screen}:
        faults.append(f"its Xvfb maps {mapped_screens(display.pid)}, not {screen}")
    if other is not None and screen in mapped_screens(other.pid):
        faults.append(f"the other display's Xvfb maps {screen} too")
    with open(screen, "rb") as f:
        header = f.read(100)
    if len(header) < 100 or struct.unpack(">25I", header)[4:6] != (1920, 1080):
        faults.append(f"{screen} is not a 1920x1080 screen image")
    return faults


def leftovers(base, keep):
    return sorted(set(os.listdir(base)) - {os.path.basename(d.fbdir) for d in keep}) \
        if os.path.isdir(base) else []


def check_two_displays(scripts, kind, stopped_first):
    """Two displays of kind at once; stopped_first: "earlier" or "later"."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)  # as /proc names the mapped files
        displays = []
        try:
            displays.append(kind(scripts, work, "a"))
            displays.append(kind(scripts, work, "b"))
            a, b = displays
            failures = [f"while both ran, display {n}: {fault}"
                        for n, d, other in [("a", a, b), ("b", b, a)]
                        for fault in screen_faults(d, other)]
            if a.fbdir == b.fbdir:
                failures.append(f"both keep their screen in {a.fbdir}")
            gone, kept = (a, b) if stopped_first == "earlier" else (b, a)
            gone.stop()
            displays.remove(gone)
            failures += [f"once the other stopped: {fault}" for fault in screen_faults(kept, None)]
            if os.path.exists(gone.fbdir) and gone.fbdir != kept.fbdir:
                failures.append(f"the stopped display left {gone.fbdir}")
            kept.stop()
            displays.remove(kept)
            if leftovers(kept.base, []):
                failures.append(f"both stopped, {kept.base} holds {leftovers(kept.base, [])}")
            return failures
        finally:
            for d in displays:
                d.kill()


def check_killed_display(scripts, kind):
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)
        displays = []
        try:
            displays.append(kind(scripts, work, "a"))
            displays.append(kind(scripts, work, "b"))
            a, killed = displays
            killed.kill()
            displays.remove(killed)
            failures = []
            if not os.path.isdir(killed.fbdir):
                return [f"the killed display's folder {killed.fbdir} was not left to remove"]
            displays.append(kind(scripts, work, "c"))
            c = displays[-1]
            if os.path.exists(killed.fbdir):
                failures.append(f"the next start left the killed display's {killed.fbdir}")
            failures += [f"display a after the next start: {f}" for f in screen_faults(a, c)]
            if leftovers(a.base, [a, c]):
                failures.append(f"{a.base} holds {leftovers(a.base, [a, c])} beside a and c")
            return failures
        finally:
            for d in displays:
                d.stop()


def check_frame_check_folder(display, fbdir, recorded, expected):
    """zorta_frame_check's screen folder with DISPLAY and CORVANA_XVFB_FBDIR as given (None:
    unset), and a fixture's file recording recorded (None: no file)."""
    with tempfile.TemporaryDirectory() as work:
        saved = dict(os.environ)
        try:
            for name in ("DISPLAY", "CORVANA_XVFB_FBDIR", "CORVANA_DISPLAY_FILE"):
                os.environ.pop(name, None)
            if display is not None:
                os.environ["DISPLAY"] = display
            if fbdir is not None:
                os.environ["CORVANA_XVFB_FBDIR"] = fbdir
            if recorded is not None:
                os.environ["CORVANA_DISPLAY_FILE"] = os.path.join(work, "display.env")
                with open(os.environ["CORVANA_DISPLAY_FILE"], "w") as f:
                    f.write(recorded)
            found = zorta_frame_check.screen_folder()
        finally:
            os.environ.clear()
            os.environ.update(saved)
        return [] if found == expected else [f"read the screen in {found!r}, expected {expected!r}"]


FIXTURE_FILE = "DISPLAY=:5\nCORVANA_XVFB_FBDIR=/b/xvfb/5.1\nCORVANA_XVFB_PID=5\n"
FRAME_CHECK_CASES = [
    ("the caller's display and its folder", ":3", "/a/xvfb/3.1", FIXTURE_FILE, "/a/xvfb/3.1"),
    ("the fixture's display, a folder in the environment for another",
     None, "/a/xvfb/3.1", FIXTURE_FILE, "/b/xvfb/5.1"),
    ("the fixture's display and its folder", None, None, FIXTURE_FILE, "/b/xvfb/5.1"),
    ("the caller's display without a folder, the fixture's file for another",
     ":3", None, FIXTURE_FILE, None),
    ("the caller's display without a folder, the fixture's file for it",
     ":5", None, FIXTURE_FILE, "/b/xvfb/5.1"),
    ("no display named", None, "/a/xvfb/3.1", None, None),
]


def main():
    scripts = os.path.abspath(sys.argv[1])
    cases = [(f"two of {kind.kind}, the {first} stopped first",
              lambda k=kind, f=first: check_two_displays(scripts, k, f))
             for kind in (OwnDisplay, FixtureDisplay) for first in ("earlier", "later")]
    cases += [(f"a killed {kind.kind}", lambda k=kind: check_killed_display(scripts, k))
              for kind in (OwnDisplay, FixtureDisplay)]
    cases += [(f"zorta_frame_check's screen: {shows}",
               lambda c=case: check_frame_check_folder(*c))
              for shows, *case in FRAME_CHECK_CASES]
    return run_cases("display screens check", cases)


if __name__ == "__main__":
    sys.exit(main())
