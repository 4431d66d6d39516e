#!/usr/bin/env python3
"""CTest's display fixture (scripts/display-fixture) when two CTest runs meet in one build folder,
with real ctest and Xvfb and no Wine (the runs' Wine prefix is never made: nothing runs under
Wine), and the screen folders' smaller edges:
- A second ctest started while a first one's test uses the display fails at once, its
  display_start saying why in one line that names the first; whichever display each has (an Xvfb
  of the fixture's own, or the caller's DISPLAY as scripts/test gives it), the first's display, its
  screen file and display.env stay as they were, its test passes, and once it has ended nothing of
  either is left. Two ctests started at the same moment: one holds a display, the other fails so.
- A display.env whose ctest has ended (killed, its Xvfb left running), or whose ctest's process id
  is now another process's, was left by an interrupted run: the next ctest stops its Xvfb, removes
  its screen folder and runs.
- display-fixture stop ends only an Xvfb: a file that names another process by its id and start
  time leaves that process running.
- A start removes only the screen folders named <digits>.<digits> whose Xvfb has ended.
- A screen folder that cannot be made says mkdir's error, for the fixture's display and for
  scripts/display.sh's own.
- zorta_frame_check, whose screen file goes while ZORTA runs (its display stopped under it), says
  so in one line of its own, ends the program and gives no traceback.
Usage: display_fixture_check.py SCRIPTS_FOLDER CTEST"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import display_screens_check as screens
from check_cases import run_cases  # display_screens_check put support/ on the path

# A guard against a hang only: a display starts and stops within a second or two, and a ctest of
# the stand-in tests within a few.
LIMIT_S = 120
# The holder's guard: longer than a second ctest, its own guard included.
HOLD_LIMIT_S = 3 * LIMIT_S
HERE = os.path.dirname(os.path.abspath(__file__))
ZORTA_FRAME_CHECK = os.path.join(HERE, "..", "gputest", "zorta_frame_check.py")

# The test that holds the display: it says so in the file "in-use" (with its process id) in the
# folder HOLDER_MARKS, then waits for the file "release" there; it passes when its display's screen
# file is still there and display.env still records what it did at the start.
HOLDER = r"""
import os, sys, time
marks, limit = os.environ["HOLDER_MARKS"], float(sys.argv[1])
display_file = os.environ["CORVANA_DISPLAY_FILE"]
def recorded():
    with open(display_file) as f:
        return f.read()
first = recorded()
values = dict(line.split("=", 1) for line in first.splitlines() if "=" in line)
fbdir = os.environ.get("CORVANA_XVFB_FBDIR") if os.environ.get("DISPLAY") else None
fbdir = fbdir or values.get("CORVANA_XVFB_FBDIR")
with open(os.path.join(marks, "in-use.new"), "w") as f:
    f.write(str(os.getpid()))
os.rename(os.path.join(marks, "in-use.new"), os.path.join(marks, "in-use"))
deadline = time.monotonic() + limit
while not os.path.exists(os.path.join(marks, "release")) and time.monotonic() < deadline:
    time.sleep(0.05)
faults = []
if not os.path.isfile(os.path.join(fbdir, "Xvfb_screen0")):
    faults.append(f"the screen file of the display is gone from {fbdir}")
if not os.path.exists(display_file) or recorded() != first:
    faults.append(f"{display_file} no longer records the display the test started on")
for fault in faults:
    print("holder:", fault)
sys.exit(1 if faults else 0)
"""


def start_time(pid):
    """Process pid's start time (clock ticks since boot), None once it has ended."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except FileNotFoundError:
        return None
    return None if fields[0] == "Z" else int(fields[19])


def read_text(path):
    """The text of file path, None when there is none."""
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


def read_env(path):
    return dict(line.split("=", 1) for line in (read_text(path) or "").splitlines() if "=" in line)


def runs_on(pid, started):
    """Whether process pid, started at started, still runs LIMIT_S after a stop that signalled
    it (a stop waits for its end only a few seconds, which a busy host may exceed)."""
    deadline = time.monotonic() + LIMIT_S
    while start_time(pid) == started and time.monotonic() < deadline:
        time.sleep(0.05)
    return start_time(pid) == started


def kill_process(pid, started):
    """Kills process pid if it is still the one that started at started."""
    if started is not None and start_time(pid) == started:
        os.kill(pid, signal.SIGKILL)
        screens.wait_ended(pid)


class Build:
    """A build folder whose CTestTestfile.cmake holds the display fixture as tests/CMakeLists.txt
    sets it, "holder" (the test that holds the display) and "quick" (a test that needs the
    display and ends at once), both requiring the fixture."""

    def __init__(self, scripts, ctest, work):
        self.scripts, self.ctest, self.work = scripts, ctest, work
        self.folder = os.path.join(work, "build", "win64")
        self.file = os.path.join(self.folder, "display.env")
        self.base = os.path.join(self.folder, "xvfb")
        self.env = screens.base_env(work, "shared")
        os.makedirs(self.folder)
        holder = os.path.join(work, "holder.py")
        with open(holder, "w") as f:
            f.write(HOLDER)
        fixture = os.path.join(scripts, "display-fixture")
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "w") as f:
            f.write(f"""add_test(display_start "{fixture}" "start" "{self.file}")
set_tests_properties(display_start PROPERTIES FIXTURES_SETUP "corvana_display" TIMEOUT "60")
add_test(display_stop "{fixture}" "stop" "{self.file}")
set_tests_properties(display_stop PROPERTIES FIXTURES_CLEANUP "corvana_display" TIMEOUT "60")
add_test(holder "{sys.executable}" "{holder}" "{HOLD_LIMIT_S}")
set_tests_properties(holder PROPERTIES FIXTURES_REQUIRED "corvana_display"
  ENVIRONMENT "CORVANA_DISPLAY_FILE={self.file}" TIMEOUT "{HOLD_LIMIT_S * 2}")
add_test(quick "true")
set_tests_properties(quick PROPERTIES FIXTURES_REQUIRED "corvana_display")
""")
        self.running = []

    def start(self, test, caller=None, marks=None):
        """Starts ctest on test (a regular expression), in a session of its own; caller: the
        CallerDisplay it runs on, None for none; marks: the holder's folder (the work folder when
        None)."""
        env = dict(self.env, HOLDER_MARKS=marks or self.work)
        if caller is not None:
            env["DISPLAY"] = caller.display
            env["CORVANA_XVFB_FBDIR"] = caller.fbdir
        process = subprocess.Popen(
            [self.ctest, "--test-dir", self.folder, "-R", test, "--output-on-failure"],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            start_new_session=True)
        self.running.append(process)
        return process

    def finish(self, process):
        """(exit status, output) of a ctest started here, once it has ended."""
        try:
            output = process.communicate(timeout=LIMIT_S)[0]
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output = process.communicate()[0]
            raise RuntimeError(f"ctest did not end within {LIMIT_S} s: {output}") from None
        finally:
            if process.poll() is not None:
                self.running.remove(process)
        return process.returncode, output

    def run(self, test, caller=None):
        return self.finish(self.start(test, caller))

    def wait_in_use(self, process, marks=None):
        """The process id of the holder, once it uses the display."""
        in_use = os.path.join(marks or self.work, "in-use")
        deadline = time.monotonic() + LIMIT_S
        while not os.path.exists(in_use):
            if process.poll() is not None or time.monotonic() > deadline:
                code, output = self.finish(process)
                raise RuntimeError(f"the first ctest's holder did not start (ctest ended with"
                                   f" {code}):\n{output}")
            time.sleep(0.05)
        with open(in_use) as f:
            return int(f.read())

    def release(self, marks=None):
        open(os.path.join(marks or self.work, "release"), "w").close()

    def clean_up(self, xvfbs):
        """Ends what a failed case left: its ctests' process groups, the Xvfbs seen and those
        whose screen folders are left."""
        for process in self.running:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        if os.path.isdir(self.base):
            xvfbs = list(xvfbs) + [tuple(int(n) for n in name.split(".")) for name in
                                   os.listdir(self.base) if re.fullmatch(r"\d+\.\d+", name)]
        for pid, started in xvfbs:
            kill_process(pid, started)

    def leftovers(self):
        left = [self.file] if os.path.exists(self.file) else []
        if os.path.isdir(self.base):
            left += [os.path.join(self.base, name) for name in os.listdir(self.base)]
        return left


class CallerDisplay:
    """An Xvfb that the caller of ctest gives with DISPLAY (and its screen folder with
    CORVANA_XVFB_FBDIR), as scripts/test does, held until its standard input ends."""

    def __init__(self, scripts, work):
        self.process = subprocess.Popen(
            ["bash", "-c", 'set -eu; . "$1/display.sh"; start_xvfb "$2"'
             ' && echo "$corvana_xvfb_display $corvana_xvfb_fbdir"; read -r _ || true;'
             ' kill "$corvana_xvfb_pid"; wait "$corvana_xvfb_pid" || true;'
             ' rm -rf "$corvana_xvfb_fbdir"', "-", scripts, os.path.join(work, "caller-xvfb")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline().split(" ", 1)
        if len(line) != 2:
            self.process.kill()
            raise RuntimeError(f"the caller's Xvfb did not start: {line!r}")
        self.display, self.fbdir = line[0], line[1].rstrip("\n")

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=LIMIT_S)


def own_xvfb(recorded):
    """The fixture's own Xvfb that a display.env records, as (pid, start time); None for a
    caller's display."""
    if "CORVANA_XVFB_PID" not in recorded:
        return None
    pid = int(recorded["CORVANA_XVFB_PID"])
    return pid, start_time(pid)


def refusal_faults(build, output, display, first):
    """What is wrong with the output of a second ctest: its one line that says why, naming the
    display and the process id of the first ctest (first)."""
    said = (f"display-fixture: another ctest runs the tests of {build.folder} on display {display}"
            f" (pid {first}: ")
    lines = [line for line in output.splitlines()
             if line.startswith("display-fixture:") and "another ctest runs" in line]
    if len(lines) == 1 and lines[0].startswith(said) and \
            lines[0].endswith("); run this one once it has ended"):
        return []
    return [f"the second ctest did not say why in one line ({said}...):\n{output}"]


def check_second_ctest(scripts, ctest, first_on, second_on):
    """A second ctest while the first's holder uses the display; first_on, second_on: "caller"
    (a display the caller gives, as scripts/test does) or "own" (none: the fixture starts one)."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)  # as /proc names the mapped files
        build = Build(scripts, ctest, work)
        callers, xvfbs = [], []
        try:
            if "caller" in (first_on, second_on):
                callers.append(CallerDisplay(scripts, work))
            first = build.start("^holder$", callers[0] if first_on == "caller" else None)
            holder = build.wait_in_use(first)
            recorded, before = read_env(build.file), read_text(build.file)
            xvfb = own_xvfb(recorded)
            if xvfb:
                xvfbs.append(xvfb)
            screen = os.path.join(recorded.get("CORVANA_XVFB_FBDIR", ""), screens.SCREEN)
            if not os.path.isfile(screen):
                return [f"the first ctest's display has no screen file {screen}: {before}"]

            code, output = build.run("^quick$", callers[0] if second_on == "caller" else None)
            failures = []
            if code == 0:
                failures.append("the second ctest passed")
            failures += refusal_faults(build, output, recorded["DISPLAY"], first.pid)
            if read_text(build.file) != before:
                failures.append(f"the second ctest changed the first's display.env from"
                                f" {before!r} to {read_text(build.file)!r}")
            if xvfb and start_time(xvfb[0]) != xvfb[1]:
                failures.append("the first ctest's Xvfb was stopped")
            if not os.path.isfile(screen):
                failures.append(f"the first ctest's screen file {screen} is gone")
            if xvfb and screens.mapped_screens(xvfb[0]) != {screen}:
                failures.append(f"the first ctest's Xvfb maps {screens.mapped_screens(xvfb[0])}")
            started = os.listdir(build.base) if os.path.isdir(build.base) else []
            if len(started) > (1 if xvfb else 0):
                failures.append(f"the second ctest left screen folders: {started}")
            if start_time(holder) is None:
                failures.append("the first ctest's test ended before it was released")

            build.release()
            code, output = build.finish(first)
            if code != 0:
                failures.append(f"the first ctest failed:\n{output}")
            if xvfb and runs_on(*xvfb):
                failures.append("the first ctest's Xvfb runs on after its end")
            if build.leftovers():
                failures.append(f"both ended, these are left: {build.leftovers()}")
            return failures
        finally:
            build.clean_up(xvfbs)
            for caller in callers:
                caller.stop()


def check_at_once(scripts, ctest):
    """Two ctests started at the same moment in one build folder, each on a display of the
    fixture's own: one's test holds its display, the other fails at once and says why."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)
        build = Build(scripts, ctest, work)
        marks = [os.path.join(work, name) for name in ("a", "b")]
        xvfbs = []
        try:
            for folder in marks:
                os.makedirs(folder)
            runs = [build.start("^holder$", marks=folder) for folder in marks]
            in_use = [os.path.join(folder, "in-use") for folder in marks]
            deadline = time.monotonic() + LIMIT_S
            while not all(os.path.exists(f) or r.poll() is not None for f, r in zip(in_use, runs)):
                if time.monotonic() > deadline:
                    raise RuntimeError(f"neither ctest ended nor held a display in {LIMIT_S} s")
                time.sleep(0.05)
            holding = [i for i in (0, 1) if os.path.exists(in_use[i])]
            if len(holding) != 1:
                return [f"{len(holding)} of the two ctests hold a display"]
            held, refused = holding[0], 1 - holding[0]
            recorded = read_env(build.file)
            xvfb = own_xvfb(recorded)
            if xvfb:
                xvfbs.append(xvfb)
            code, output = build.finish(runs[refused])
            failures = ["the ctest without a display passed"] if code == 0 else []
            failures += refusal_faults(build, output, recorded.get("DISPLAY"), runs[held].pid)
            build.release(marks[held])
            code, output = build.finish(runs[held])
            if code != 0:
                failures.append(f"the ctest that held the display failed:\n{output}")
            if build.leftovers():
                failures.append(f"both ended, these are left: {build.leftovers()}")
            return failures
        finally:
            build.clean_up(xvfbs)


def left_by_killed_ctest(build):
    """A ctest killed while its test used the display (SIGKILL to ctest and the test, as a
    machine's end of a session may), its Xvfb left running."""
    first = build.start("^holder$")
    holder = build.wait_in_use(first)
    for pid in (first.pid, holder):
        os.kill(pid, signal.SIGKILL)
    first.communicate()
    build.running.remove(first)
    screens.wait_ended(holder)


def left_with_reused_owner(build):
    """A display.env whose ctest's process id is now another process's (this check's own, with
    another start time). The fixture's caller, a shell in ctest's place, has ended, as its record
    as a caller of the Wine prefix tells."""
    done = subprocess.run(["bash", "-c", '"$1" start "$2"; status=$?; exit $status', "-",
                           os.path.join(build.scripts, "display-fixture"), build.file],
                          env=build.env, capture_output=True, text=True, timeout=LIMIT_S)
    if done.returncode != 0:
        raise RuntimeError(f"display-fixture start failed: {done.stdout}{done.stderr}")
    with open(build.file) as f:
        lines = f.read().splitlines()
    with open(build.file, "w") as f:
        for line in lines:
            if line.startswith("CORVANA_DISPLAY_OWNER="):
                line = f"CORVANA_DISPLAY_OWNER={os.getpid()}.{start_time(os.getpid()) + 1}"
            f.write(line + "\n")


def check_left_display(scripts, ctest, leave):
    """A display.env left by an interrupted run (leave makes it), then a ctest."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)
        build = Build(scripts, ctest, work)
        xvfbs = []
        try:
            leave(build)
            recorded = read_env(build.file)
            xvfb = own_xvfb(recorded)
            if not xvfb or xvfb[1] is None:
                return [f"no running Xvfb was left to stop: {recorded}"]
            xvfbs.append(xvfb)
            code, output = build.run("^quick$")
            failures = []
            if code != 0:
                failures.append(f"the next ctest failed:\n{output}")
            if runs_on(*xvfb):
                failures.append("the left display's Xvfb runs on")
            if build.leftovers():
                failures.append(f"the next ctest ended, these are left: {build.leftovers()}")
            return failures
        finally:
            build.clean_up(xvfbs)


def check_stop_not_xvfb(scripts, owned):
    """display-fixture stop with a file naming a live process that is not an Xvfb (a sleep) by
    its id and start time; owned: the file names this check (the fixture's caller) as its owner."""
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "build", "win64")
        file = os.path.join(folder, "display.env")
        sleeper = subprocess.Popen(["sleep", str(LIMIT_S)])
        try:
            started = start_time(sleeper.pid)
            fbdir = os.path.join(folder, "xvfb", f"{sleeper.pid}.{started}")
            os.makedirs(fbdir)
            with open(file, "w") as f:
                f.write(f"DISPLAY=:999\nCORVANA_XVFB_FBDIR={fbdir}\n"
                        f"CORVANA_XVFB_PID={sleeper.pid}\n")
                if owned:
                    f.write(f"CORVANA_DISPLAY_OWNER={os.getpid()}.{start_time(os.getpid())}\n")
            env = screens.base_env(work, "shared")
            done = subprocess.run([os.path.join(scripts, "display-fixture"), "stop", file],
                                  env=env, capture_output=True, text=True, timeout=LIMIT_S)
            failures = []
            if start_time(sleeper.pid) != started:
                failures.append("stop ended a process that is not an Xvfb")
            if done.returncode != 0 or os.path.exists(file):
                failures.append(f"stop ended with {done.returncode}, the file"
                                f" {'left' if os.path.exists(file) else 'removed'}:"
                                f" {done.stdout}{done.stderr}")
            return failures
        finally:
            sleeper.kill()
            sleeper.wait()


def check_stale_screens(scripts):
    """remove_stale_screens on a folder of names of every kind: (name, removed)."""
    live = os.getpid()
    names = [
        ("1.5-notes", False), ("12.34.56", False), ("12.x", False), ("x.12", False),
        ("notes", False), (f"{live}.{start_time(live)}", False),
        (f"{live}.{start_time(live) + 1}", True), ("999999999.1", True),
    ]
    with tempfile.TemporaryDirectory() as work:
        base = os.path.join(work, "xvfb")
        for name, _ in names:
            os.makedirs(os.path.join(base, name))
            open(os.path.join(base, name, "kept.txt"), "w").close()
        done = subprocess.run(["bash", "-c", '. "$1/display.sh"; remove_stale_screens "$2"',
                               "-", scripts, base], capture_output=True, text=True,
                              timeout=LIMIT_S)
        failures = [] if done.returncode == 0 else [f"ended with {done.returncode}: {done.stderr}"]
        for name, removed in names:
            there = os.path.exists(os.path.join(base, name, "kept.txt"))
            if there == removed:
                failures.append(f"{name} {'left' if there else 'removed'}")
        return failures


def in_c_words(env):
    """env with messages in the C locale's words and the caller's character set, in which the
    scripts read the checkout's folder name: the C locale's refuses a name that is not ASCII."""
    env = dict(env, LC_MESSAGES="C")
    every = env.pop("LC_ALL", "")
    if every:
        env["LC_CTYPE"] = every
    return env


def check_unwritable_screens(scripts, kind):
    """The screen folders' folder is one in which no one can make a folder, root included (the
    check may run as root, whom permissions do not stop): a link to /proc/1/fdinfo. The start
    fails and says mkdir's error (in the C locale's words). kind: "fixture" (display-fixture
    start) or "own display" (start_own_display)."""
    with tempfile.TemporaryDirectory() as work:
        env = in_c_words(screens.base_env(work, "shared"))
        if kind == "fixture":
            folder = os.path.join(work, "build", "win64")
            command = [os.path.join(scripts, "display-fixture"), "start",
                       os.path.join(folder, "display.env")]
        else:
            folder = env["CORVANA_BUILD"]
            command = ["bash", "-c", 'set -eu; . "$1/display.sh"; start_own_display', "-",
                       scripts]
        os.makedirs(folder)
        base = os.path.join(folder, "xvfb")
        os.symlink("/proc/1/fdinfo", base)
        done = subprocess.run(command, env=env, capture_output=True, text=True, timeout=LIMIT_S)
        said = [line for line in done.stderr.splitlines()
                if line.startswith("mkdir: cannot create directory ") and base in line]
        failures = []
        if done.returncode == 0:
            failures.append("the start passed")
        if len(said) != 1:
            failures.append(f"mkdir's error not said: {done.stdout}{done.stderr}")
        return failures


def check_frame_check_screen(when):
    """zorta_frame_check with a stand-in wine-run (the program: it records its process id and
    sleeps); when: the screen file goes "while ZORTA runs" (the stand-in removes it), or is
    missing "from the start"."""
    with tempfile.TemporaryDirectory() as work:
        fbdir = os.path.join(work, "xvfb", "1.1")
        os.makedirs(fbdir)
        screen = os.path.join(fbdir, screens.SCREEN)
        if when == "while ZORTA runs":
            with open(screen, "wb") as f:
                f.write(b"\0" * 4096)
        pid_file = os.path.join(work, "program.pid")
        wine_run = os.path.join(work, "wine-run")
        with open(wine_run, "w") as f:
            f.write(f'#!/bin/sh\necho $$ >"{pid_file}.new"; mv "{pid_file}.new" "{pid_file}"\n'
                    f'sleep 0.5; rm -f "{screen}"; exec sleep {LIMIT_S} >/dev/null\n')
        os.chmod(wine_run, 0o755)
        env = {k: v for k, v in os.environ.items() if k != "CORVANA_DISPLAY_FILE"}
        env.update(DISPLAY=":999", CORVANA_XVFB_FBDIR=fbdir)
        try:
            done = subprocess.run(
                [sys.executable, ZORTA_FRAME_CHECK, wine_run, os.path.join(work, "ZORTA.exe")],
                env=env, capture_output=True, text=True, timeout=LIMIT_S)
        except subprocess.TimeoutExpired:
            return [f"did not end within {LIMIT_S} s"]
        finally:
            program = None
            if os.path.exists(pid_file):
                with open(pid_file) as f:
                    program = int(f.read())
                kill_process(program, start_time(program))
        failures = []
        lines = done.stdout.splitlines()
        if done.returncode != 1 or len(lines) != 1 or not lines[0].startswith("FAIL: ") or \
                screen not in lines[0] or done.stderr:
            failures.append(f"ended with {done.returncode}, output {done.stdout!r}, errors"
                            f" {done.stderr!r}")
        if when == "while ZORTA runs" and program is None:
            failures.append("the stand-in program did not run")
        return failures


def main():
    scripts, ctest = os.path.abspath(sys.argv[1]), sys.argv[2]
    displays = {"own": "the fixture's own", "caller": "the caller's"}
    cases = [(f"a second ctest on {displays[second]} display while the first's, on"
              f" {displays[first]}, is in use",
              lambda f=first, s=second: check_second_ctest(scripts, ctest, f, s))
             for first, second in [("own", "own"), ("own", "caller"), ("caller", "own")]]
    cases += [("two ctests started at once", lambda: check_at_once(scripts, ctest))]
    cases += [(f"a display.env {shows}", lambda leave=leave: check_left_display(
                   scripts, ctest, leave))
              for shows, leave in [("whose ctest was killed", left_by_killed_ctest),
                                   ("whose ctest's process id is reused", left_with_reused_owner)]]
    cases += [(f"stop with a file naming a process that is not an Xvfb, {shows}",
               lambda owned=owned: check_stop_not_xvfb(scripts, owned))
              for shows, owned in [("the caller's", True), ("of no owner", False)]]
    cases += [("stale screen folders", lambda: check_stale_screens(scripts))]
    cases += [(f"an unwritable screen folder, {kind}",
               lambda kind=kind: check_unwritable_screens(scripts, kind))
              for kind in ("fixture", "own display")]
    cases += [(f"zorta_frame_check with its screen file missing {when}",
               lambda when=when: check_frame_check_screen(when))
              for when in ("while ZORTA runs", "from the start")]
    return run_cases("display fixture check", cases)


if __name__ == "__main__":
    sys.exit(main())
