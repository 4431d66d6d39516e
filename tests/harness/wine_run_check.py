#!/usr/bin/env python3
"""scripts/wine-run, the tests' runner of Windows programs, in a Wine prefix of the check's own
(CORVANA_WINEPREFIX in a temporary folder: the project's prefix and its server are not touched):
- Without an X display (DISPLAY naming a display whose socket is absent, directly or through the
  display fixture's file, or no display named at all) it fails at once with its one line, exit
  status 1, and the program does not run: the file the program would create is not there.
- A caller record counts only while its process runs: with the prefix serving another display,
  --claim-or-fail on the display of the tests succeeds, and forgets the record, where the record's
  process has ended or its process id is now another process's (the start time differs); where the
  record's process still runs, it fails with its message, which names that process by its command
  line cut to 80 bytes without the half of a letter the cut splits, and the prefix stays as it was.
Usage: wine_run_check.py WINE_RUN (on an X display: DISPLAY, or the display fixture's file
CORVANA_DISPLAY_FILE)"""
import os
import shutil
import subprocess
import sys
import tempfile

# The support folder's job_run, whose windows_path names a Unix path through Wine's drive Z:.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from job_run import windows_path  # noqa: E402

# A guard against a hang only: every run here ends within a second or two when wine-run works.
RUN_LIMIT_S = 60


def run(command, env):
    try:
        done = subprocess.run(command, env=env, capture_output=True, timeout=RUN_LIMIT_S)
    except subprocess.TimeoutExpired:
        return None, f"did not end within {RUN_LIMIT_S} s"
    return done.returncode, done.stdout.decode(errors="replace") + done.stderr.decode(
        errors="replace")


def stop_own_server(prefix):
    """Ends the server of the check's own prefix, where a run that should not have started one
    did (the project's prefix is not this one)."""
    if os.path.isdir(prefix):
        env = dict(os.environ, WINEPREFIX=prefix)
        subprocess.run(["wineserver-stable", "-k"], env=env, capture_output=True, timeout=60)


def absent_display():
    """A display number whose socket is not there."""
    return next(f":{n}" for n in range(900, 1000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))


def base_env(prefix):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "CORVANA_DISPLAY_FILE")}
    env["CORVANA_WINEPREFIX"] = prefix
    return env


def check_no_display(wine_run, how):
    """how: "DISPLAY", "fixture file" or "none"."""
    with tempfile.TemporaryDirectory() as work:
        prefix = os.path.join(work, "prefix")
        ran = os.path.join(work, "ran.txt")
        env = base_env(prefix)
        display, display_file = "", ""
        if how == "DISPLAY":
            display = env["DISPLAY"] = absent_display()
        elif how == "fixture file":
            display = absent_display()
            display_file = env["CORVANA_DISPLAY_FILE"] = os.path.join(work, "display.env")
            with open(display_file, "w") as f:
                f.write(f"DISPLAY={display}\n")
        try:
            code, output = run([wine_run, "cmd", "/c", "echo", "ran", ">", windows_path(ran)], env)
        finally:
            stop_own_server(prefix)
        expected = (f"wine-run: no X display at DISPLAY='{display}'; scripts/test and scripts/run"
                    " start Xvfb themselves, and ctest does through its display fixture"
                    f" (CORVANA_DISPLAY_FILE='{display_file}')\n")
        failures = []
        if code != 1 or output != expected:
            failures.append(f"ended with {code} and said {output!r},\nexpected 1 and {expected!r}")
        if os.path.exists(ran):
            failures.append("the program ran")
        return failures


def start_time(pid):
    """The process's start time in clock ticks since boot, as /proc gives it."""
    with open(f"/proc/{pid}/stat") as f:
        return int(f.read().rsplit(")", 1)[1].split()[19])


def ended_process():
    process = subprocess.Popen(["true"])
    process.wait()
    return process.pid, "1"


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


def sleep_across_the_cut(work):
    """A path of sleep (a link in folder work) whose command line puts a letter of two bytes
    across byte 80, where wine-run cuts a caller's command line for its message."""
    name = os.path.join(work, "")
    name += "s" * max(1, 79 - len(os.fsencode(name)))
    link = name + "\u00dcbungen-sleep"
    os.symlink(shutil.which("sleep"), link)
    return link


def check_claim(wine_run, record, counts):
    """record: "ended" (a process that has ended), "reused" (a running process that is not the
    recorded one: its start time differs) or "running" (the recorded process itself)."""
    env = dict(os.environ)
    env.pop("CORVANA_WINEPREFIX", None)
    if not env.get("DISPLAY") and not env.get("CORVANA_DISPLAY_FILE"):
        return ["no X display: set DISPLAY or CORVANA_DISPLAY_FILE (ctest's display fixture)"]
    other = None
    with tempfile.TemporaryDirectory() as work:
        prefix = env["CORVANA_WINEPREFIX"] = os.path.join(work, "prefix")
        callers = prefix + ".callers"
        os.makedirs(callers)
        served = ":9999@1.2"  # another display, as wine-run names one
        with open(os.path.join(callers, "display"), "w") as f:
            f.write(served + "\n")
        try:
            if record == "ended":
                pid, start = ended_process()
            else:
                other = subprocess.Popen([sleep_across_the_cut(work), "600"])
                pid = other.pid
                start = str(start_time(pid) + (1 if record == "reused" else 0))
            with open(os.path.join(callers, str(pid)), "w") as f:
                f.write(start + "\n")
            me = os.getpid()
            code, output = run([wine_run, "--claim-or-fail", str(me)], env)
        finally:
            if other is not None:
                other.kill()
                other.wait()
            stop_own_server(prefix)
        failures = []
        now_served = read(os.path.join(callers, "display"))
        record_left = read(os.path.join(callers, str(pid)))
        mine = read(os.path.join(callers, str(me)))
        if counts:
            # The caller's command line cut at 80 bytes: the letter across the cut is left out.
            shown = (os.fsencode(other.args[0]) + b" 600")[:80].decode(errors="ignore").rstrip()
            expected = (f"wine-run: the Wine prefix {prefix} serves display :9999 to another"
                        f" command still running (pid {pid}: {shown}); run this one once it has"
                        " ended, or give it a prefix of its own (CORVANA_WINEPREFIX=DIR)\n")
            if code != 1 or output != expected:
                failures.append(f"ended with {code} and said {output!r},\n"
                                f"expected 1 and {expected!r}")
            if now_served != served + "\n" or record_left != start + "\n" or mine is not None:
                failures.append(f"the prefix changed: display {now_served!r}, the record"
                                f" {record_left!r}, the claimant's {mine!r}")
        else:
            if code != 0 or output:
                failures.append(f"ended with {code} and said {output!r}, expected 0 and nothing")
            if now_served is None or now_served.startswith(":9999@"):
                failures.append(f"the prefix still serves {now_served!r}")
            if record_left is not None:
                failures.append(f"the record is left: {record_left!r}")
            if mine != f"{start_time(me)}\n":
                failures.append(f"the claimant's record holds {mine!r}")
        return failures


CASES = [
    ("no display: DISPLAY names one whose socket is absent",
     lambda wine_run: check_no_display(wine_run, "DISPLAY")),
    ("no display: the display fixture's file names one whose socket is absent",
     lambda wine_run: check_no_display(wine_run, "fixture file")),
    ("no display: neither DISPLAY nor the display fixture's file",
     lambda wine_run: check_no_display(wine_run, "none")),
    ("a claim where the caller of another display has ended",
     lambda wine_run: check_claim(wine_run, "ended", counts=False)),
    ("a claim where the caller's process id is now another process's",
     lambda wine_run: check_claim(wine_run, "reused", counts=False)),
    ("a claim where the caller of another display still runs",
     lambda wine_run: check_claim(wine_run, "running", counts=True)),
]


def main():
    wine_run = sys.argv[1]
    failed = False
    for shows, check in CASES:
        for failure in check(wine_run):
            print(f"FAIL: {shows}: {failure}")
            failed = True
    print("wine-run check: " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
