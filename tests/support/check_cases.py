"""Shared by the Python checks: the verdict of a check made of named cases, and a bounded run of a
command as a process group of its own."""
import os
import signal
import subprocess


def run_cases(title, cases):
    """Runs each (shows, check) of cases, check() returning its failures, and prints a FAIL line per
    failure and a closing line "<title>: passed" or "FAILED"; returns the exit status. A case that
    cannot go on (a process that cannot start or does not end, a file that cannot be read) fails,
    and the cases after it still run."""
    failed = False
    for shows, check in cases:
        try:
            failures = check()
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
            failures = [str(error)]
        for failure in failures:
            print(f"FAIL: {shows}: {failure}")
            failed = True
    print(f"{title}: " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


def run_group(command, limit, **popen):
    """(exit status, standard output, standard error) of command run as a process group of its own,
    or None where it did not end within limit seconds: then the whole group is killed, so that
    nothing it started (a stand-in that hangs) outlives the case."""
    popen.setdefault("stderr", subprocess.PIPE)
    with subprocess.Popen(command, stdout=subprocess.PIPE, text=True, start_new_session=True,
                          **popen) as process:
        try:
            out, err = process.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            return None
    return process.returncode, out, err
