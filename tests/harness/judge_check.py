#!/usr/bin/env python3
"""What the test entries' judge (gtest_entry.py) leaves behind, through real runs of it on a test
program under Wine in a job of its own (entry_job.exe), in a folder of the check's own:
- A passing program whose test left a helper holding its output pipe: the entry passes, and once
  the judge has ended no process of the entry runs in the folder and no report folder is left.
- A passing program whose test left a helper by the name of Wine's desktop process: the entry
  passes and the helper still runs once the judge has ended (the check then ends it itself).
- An entry ended at its time limit as CTest ends it (the judge and every process below it killed
  at once) while its test program hangs: the test program, the processes it started and the
  report folder all go.
- A passing program whose job's Unix process dies of signal 9 once the program has ended, as Wine's
  server kills a process slow to go on a busy host (a runner that kills itself so stands in): the
  entry passes on the exit code the job wrote, and says that the signal came after it.
- The programs in a folder whose name holds letters outside the ANSI code page (桌, 𝄞), the
  entry's working folder: the entry passes (GoogleTest writes its report, the test starts its
  helper by its path) and leaves nothing behind.
A process belongs to the entry when it runs in the folder: Wine gives each Windows process the
Unix form of its current folder as its working folder, and the test program and its helper keep
the judge's.
Usage: judge_check.py GTEST_ENTRY RUNNER BIN_DIR"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# How long what the entry left may take to go away (it goes within a second or two here).
GONE_WAIT_S = 60
# How long the hanging program may take to be running.
START_WAIT_S = 120


def processes_in(folder):
    """The process ids and command lines of the processes whose working folder is folder."""
    found = {}
    for pid in os.listdir("/proc"):
        try:
            if pid.isdigit() and os.readlink(f"/proc/{pid}/cwd") == folder:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    found[int(pid)] = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            pass
    return found


def report_folders(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith("gtest-report-"))


def wait_until(condition, seconds):
    bound = time.monotonic() + seconds
    while not condition() and time.monotonic() < bound:
        time.sleep(0.1)
    return condition()


def descendants(pid):
    """pid and every process below it, by their parents, as CTest finds them."""
    children = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(parent, []).append(int(entry))
        except (OSError, ValueError, IndexError):
            pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def leftovers(folder):
    """What is left of an entry in folder once it should all have gone, as failure texts."""
    failures = []
    if not wait_until(lambda: not processes_in(folder), GONE_WAIT_S):
        failures.append(f"processes still run in the entry's folder: {processes_in(folder)}")
    if not wait_until(lambda: not report_folders(folder), GONE_WAIT_S):
        failures.append(f"report folders left: {report_folders(folder)}")
    return failures


def judge_command(judge, runner, bin_dir, *arguments):
    return [sys.executable, judge, runner, os.path.join(bin_dir, "entry_job.exe"),
            os.path.join(bin_dir, "harness_leftover_tests.exe"), *arguments]


def in_folder(folder, temp=None):
    """How the judge runs in folder: as its working folder, and as its temp folder, where its
    report folder goes, unless temp names another."""
    return {"cwd": folder, "env": dict(os.environ, TMPDIR=temp or folder)}


def kill(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def passing_entry(judge, runner, bin_dir, test, folder, said=None, temp=None):
    """Runs the entry on one passing test in folder; returns failure texts. said: a text its
    output must hold; temp: the judge's temp folder, when not folder."""
    done = subprocess.run(judge_command(judge, runner, bin_dir, f"--gtest_filter=Leftover.{test}"),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600,
                          **in_folder(folder, temp))
    output = done.stdout.decode(errors="replace")
    if done.returncode != 0 or "verdict: passed" not in output:
        return [f"the entry did not pass ({done.returncode}): {output[-2000:]}"]
    if said is not None and said not in output:
        return [f"the entry did not say {said!r}: {output[-2000:]}"]
    return []


def check_helper_left_running(judge, runner, bin_dir):
    with tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        failures = passing_entry(judge, runner, bin_dir, "AHelperHoldsTheOutputPipe", folder)
        return failures + leftovers(folder)


def named_as_desktop(folder):
    return [pid for pid, command in processes_in(folder).items() if "explorer.exe" in command]


def check_desktop_left_running(judge, runner, bin_dir):
    with tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        try:
            failures = passing_entry(judge, runner, bin_dir, "AHelperNamedAsTheDesktopRuns",
                                     folder)
            if not failures and not named_as_desktop(folder):
                failures.append("the helper named as the desktop was ended")
        finally:
            kill(named_as_desktop(folder))
        return failures + leftovers(folder)


def check_job_killed_after_program(judge, runner, bin_dir):
    with tempfile.TemporaryDirectory() as scripts, tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        killed_runner = os.path.join(scripts, "runner-killed-after")
        # The runner's path is the checkout's: one shell word, whatever its folder name holds.
        with open(killed_runner, "w", errors="surrogateescape") as f:
            f.write(f'#!/bin/sh\n{shlex.quote(runner)} "$@"\nkill -KILL $$\n')
        os.chmod(killed_runner, 0o755)
        failures = passing_entry(
            judge, killed_runner, bin_dir, "AHelperHoldsTheOutputPipe", folder,
            said="ended by signal 9 after the program had ended with exit code 0, which counts")
        return failures + leftovers(folder)


def check_folder_outside_code_page(judge, runner, bin_dir):
    """The programs copied into a folder whose name holds letters that the ANSI code page lacks,
    and the entry run there, as in a build folder of such a name: it passes, and leaves nothing.
    The helper is started by its path beside the test program; the judge's temp folder is a plain
    one."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)
        folder = os.path.join(work, "acp \u684c\U0001d11e")
        os.mkdir(folder)
        for program in ("entry_job.exe", "harness_leftover_tests.exe", "fake_child.exe"):
            shutil.copy(os.path.join(bin_dir, program), folder)
        failures = passing_entry(judge, runner, folder, "AHelperHoldsTheOutputPipe", folder,
                                 temp=work)
        return failures + leftovers(folder) + leftovers(work)


def check_killed_at_time_limit(judge, runner, bin_dir):
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        folder = os.path.realpath(folder)
        process = subprocess.Popen(
            judge_command(judge, runner, bin_dir, "--gtest_also_run_disabled_tests",
                          "--gtest_filter=Leftover.DISABLED_Hangs"),
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **in_folder(folder))
        output = []
        def read():
            for line in process.stdout:
                output.append(line)
        reader = threading.Thread(target=read, daemon=True)
        reader.start()
        try:
            # Its test has begun: the program runs in its job (it starts suspended until it is in
            # the job, so that an entry killed before then is a case of its own).
            running = wait_until(
                lambda: any(b"[ RUN      ] Leftover.DISABLED_Hangs" in line for line in output),
                START_WAIT_S)
            if not running:
                failures.append(f"the hanging test program never ran: {b''.join(output)[-2000:]}")
        finally:
            kill(descendants(process.pid))
            process.wait()
        failures += leftovers(folder)
    return failures


CASES = [
    ("a passing program's helper holding its output pipe", check_helper_left_running),
    ("a helper named as Wine's desktop process", check_desktop_left_running),
    ("an entry killed at its time limit", check_killed_at_time_limit),
    ("a job killed by signal 9 after its program ended", check_job_killed_after_program),
    ("programs in a folder named with letters outside the ANSI code page",
     check_folder_outside_code_page),
]


def main():
    judge, runner, bin_dir = sys.argv[1:4]
    failed = False
    for what, check in CASES:
        for failure in check(judge, runner, bin_dir):
            print(f"FAIL: {what}: {failure}")
            failed = True
    print("judge check: " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
