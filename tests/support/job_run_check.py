#!/usr/bin/env python3
"""The checks' job runner (job_run.py) on a stand-in for wine-run and the job (a shell script that
writes the exit code's file as entry_job.exe does), so that no Wine is needed:
- A program that has ended while a process it started (Wine's desktop process, in a real run)
  still holds its output pipes: run() gives the program's exit code and all it wrote, the last
  line without its line end included, while that process still runs; wait() does so too for
  standard error joined to standard output.
- The job's process killed by signal 9 once the program has ended with exit code 0, as Wine's
  server kills one slow to go: the written code counts.
- No exit code written (the job could not start the program): the Unix exit status counts.
- Output passed on to a pipe whose reader has gone, as an entry's output is when its judge stops
  reading: the reading goes on, so a program that writes more than a pipe holds still ends and
  the wait with it, with all the program wrote.
- A program that outlives its time limit: TimeoutExpired, the job's process ended, and the exit
  code's folder gone.
Usage: job_run_check.py"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import job_run  # noqa: E402

# Long beside a run of the stand-in, which takes well under a second: still running when run()
# returns unless run() waited for it.
HOLD_S = 120
# The stand-in's folder notes: the exit code's file, its own process id, the holder's.
STAND_IN = """#!/bin/sh
code_file=$(printf '%s' "${2#--exit-code-file=Z:}" | tr '\\\\' /)
echo "$code_file" > code-file
echo $$ > job
"""
HOLDS_THE_PIPES = f"sleep {HOLD_S} & echo $! > holder\n"

# How a case waits: run(), wait() with standard error joined, wait() passing the output on to a
# pipe whose reader has gone.
RUN, JOINED, PASSED_ON_TO_A_CLOSED_PIPE = "run", "joined", "passed on"
# Many times what a pipe holds.
MUCH_OUTPUT = 1 << 20
# What each case shows, the stand-in's part after its notes, how it waits, and the exit code and
# outputs expected (standard error None when joined).
CASES = [
    ("a process the program started holds its output pipes after its end",
     'printf "ran\\nlast words"; echo said >&2; printf 3 > "$code_file"\n' + HOLDS_THE_PIPES,
     RUN, 3, b"ran\nlast words", b"said\n"),
    ("the same with standard error joined to standard output",
     'echo ran; echo said >&2; printf 0 > "$code_file"\n' + HOLDS_THE_PIPES,
     JOINED, 0, b"ran\nsaid\n", None),
    ("the job's process killed by signal 9 after the program's end",
     'echo ran; printf 0 > "$code_file"; kill -KILL $$\n',
     RUN, 0, b"ran\n", b""),
    ("no exit code written",
     'echo "cannot start" >&2; exit 53\n',
     RUN, 53, b"", b"cannot start\n"),
    ("output passed on to a pipe whose reader has gone",
     f'head -c {MUCH_OUTPUT} /dev/zero; echo said >&2; printf 0 > "$code_file"\n',
     PASSED_ON_TO_A_CLOSED_PIPE, 0, bytes(MUCH_OUTPUT), b"said\n"),
]
# Long beside any wait the cases need, yet within the check's own: a wait that did not end with
# the program ends here, and its case fails.
WAIT_LIMIT_S = 120
TIME_LIMIT_CASE = "a program that outlives its time limit"
OUTLIVES = f'echo started; exec sleep {HOLD_S}\n'
TIME_LIMIT_S = 5


def note(folder, name):
    """The stand-in's note name, None when it wrote none."""
    try:
        with open(os.path.join(folder, name)) as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


def runs_in(pid, folder):
    """Whether process pid runs (a zombie does not) in folder: the stand-in's processes keep the
    folder as their working folder, and a process id of one that ended can be another's by now."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            running = f.read().rsplit(")", 1)[1].split()[0] not in "ZX"
        return running and os.readlink(f"/proc/{pid}/cwd") == os.path.realpath(folder)
    except OSError:
        return False


def end(pid, folder):
    """Ends process pid when it is the stand-in's."""
    if pid is not None and runs_in(pid, folder):
        os.kill(int(pid), signal.SIGKILL)


def wine_run(folder):
    return os.path.join(folder, "wine-run")


def stand_in(folder, body):
    path = wine_run(folder)
    with open(path, "w") as f:
        f.write(STAND_IN + body)
    os.chmod(path, 0o755)
    return path


def closed_pipe():
    """A binary file whose pipe has no reader."""
    reading, writing = os.pipe()
    os.close(reading)
    return open(writing, "wb")


def wait_in(folder, command, how):
    """Exit code and outputs, waited for as how says."""
    if how == RUN:
        done = job_run.run(wine_run(folder), folder, command, timeout=WAIT_LIMIT_S, cwd=folder)
        return done.returncode, done.stdout, done.stderr
    pass_on = closed_pipe() if how == PASSED_ON_TO_A_CLOSED_PIPE else None
    process = job_run.start(wine_run(folder), folder, command, cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT if how == JOINED else subprocess.PIPE)
    try:
        out, err = job_run.wait(process, timeout=WAIT_LIMIT_S, pass_on=pass_on)
    except subprocess.TimeoutExpired:
        shutil.rmtree(os.path.dirname(process.exit_code_report), ignore_errors=True)
        raise
    finally:
        if pass_on is not None:
            try:
                pass_on.close()
            except BrokenPipeError:
                pass  # what its buffer still held
    return job_run.exit_code(process), out, err


def check_case(body, how, code, stdout, stderr):
    with tempfile.TemporaryDirectory() as folder:
        stand_in(folder, body)
        command = [os.path.join(folder, "program.exe")]
        try:
            try:
                got = wait_in(folder, command, how)
            except subprocess.TimeoutExpired:
                return [f"the wait did not end with the program: it was ended after"
                        f" {WAIT_LIMIT_S} s"]
            holder = note(folder, "holder")
            failures = []
            if got != (code, stdout, stderr):
                failures.append(f"exit code and output {got}, expected {(code, stdout, stderr)}")
            if holder is not None and not runs_in(holder, folder):
                failures.append("the process holding the pipes had ended: the run waited for it")
            return failures
        finally:
            end(note(folder, "holder"), folder)


def check_time_limit():
    with tempfile.TemporaryDirectory() as folder:
        wine_run = stand_in(folder, OUTLIVES)
        try:
            done = job_run.run(wine_run, folder, [os.path.join(folder, "program.exe")],
                               timeout=TIME_LIMIT_S, cwd=folder)
        except subprocess.TimeoutExpired:
            pass
        else:
            return [f"it returned {done} after its time limit"]
        failures = []
        # A stand-in not yet so far at the time limit wrote no note, and has been ended too.
        job, code_file = note(folder, "job"), note(folder, "code-file")
        if job is not None and runs_in(job, folder):
            end(job, folder)
            failures.append("the job's process still ran")
        if code_file is not None and os.path.exists(os.path.dirname(code_file)):
            failures.append(f"the exit code's folder {os.path.dirname(code_file)} was left")
        return failures


def main():
    failures = [f"{what}: {failure}" for what, body, *expected in CASES
                for failure in check_case(body, *expected)]
    failures += [f"{TIME_LIMIT_CASE}: {failure}" for failure in check_time_limit()]
    for failure in failures:
        print("FAIL:", failure)
    print("job_run check: " + ("FAILED" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
