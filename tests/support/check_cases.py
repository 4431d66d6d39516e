"""The verdict of a check made of named cases (the script and display checks)."""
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
