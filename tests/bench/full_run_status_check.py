#!/usr/bin/env python3
"""bench/full_run's helper, bench/process_times.py, on whole runs of a stand-in engine: a bash
script that shows in /proc under the engine's name (exec -a) in a temporary run folder, prints the
engine's lines, starts a stand-in child there under a child's name, writes the result file or not
and ends with a given status, so that no Wine program runs.
- A run that completes ends with 0, its child found and none named as not seen.
- An exit status that is not 0, no result file, or one that was there before the run: status 1,
  and the reason said on standard error.
- A child whose line the run's output shows but that never was a process (no poll can see it):
  named, with its line, as counted in the engine's time; the status stays 0.
Usage: full_run_status_check.py BENCH_FOLDER"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_cases import run_group  # noqa: E402

# A guard against a hang only: each run takes a few seconds at most.
LIMIT_S = 60
ENGINE = "CorvanaRunEngine.exe"
# A child under its name for two seconds, its first line before: long enough for a poll to find it
# on a busy host.
SEEN_CHILD = ('(echo "INFO: Launching CPU benchmark suite"; exec -a CVNCPUBench.exe sleep 2)\n'
              'echo "INFO: Completed CPU benchmarks"\n')
UNSEEN_STATS = 'echo "INFO: Completed GPUStats successfully"\n'
WRITES_RESULT = 'echo "{}" >rawresults.dat\n'
FAILED = "full_run: FAILED: "
NOT_SEEN = ('  not seen: CVNGPUStats.exe, which the run\'s output shows ran'
            ' ("INFO: Completed GPUStats successfully" at ')

# (what the case shows, the stand-in's body between its first and last lines, its exit status,
#  a result file of the name put there an hour before the run, expected status, texts expected in
#  its output (standard output and error), texts expected absent)
CASES = [
    ("a run that completes", SEEN_CHILD + WRITES_RESULT, 0, False, 0, ["(1 found)"],
     [FAILED, "not seen"]),
    ("an exit status that is not 0", SEEN_CHILD + WRITES_RESULT, 3, False, 1,
     [FAILED + "the engine ended with exit status 3; see "], ["not seen"]),
    ("no result file", SEEN_CHILD, 0, False, 1,
     [FAILED + "the run wrote no result file (rawresults.dat); see "], ["exit status"]),
    ("a result file there before the run, none written", SEEN_CHILD, 0, True, 1,
     [FAILED + "the run wrote no result file (rawresults.dat); see "], []),
    ("a statistics child that no poll can see", SEEN_CHILD + UNSEEN_STATS + WRITES_RESULT, 0,
     False, 0, ["(1 found; 1 more that no poll saw, named below)",
                NOT_SEEN, "its time is counted in the engine's, in \""], [FAILED]),
]


def run(bench, body, exit_status, stale_result):
    """(status, output) of process_times.py over the stand-in engine, or None past LIMIT_S."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "engine.sh"), "w") as f:
            f.write('echo "INFO: Checking OS support"\n' + body
                    + 'echo "INFO: Completed all benchmarks in 2 s"\n'
                    + f"exit {exit_status}\n")
        if stale_result:
            stale = os.path.join(folder, "rawresults.dat")
            with open(stale, "w") as f:
                f.write("{}\n")
            hour_ago = time.time() - 3600
            os.utime(stale, (hour_ago, hour_ago))
        command = [sys.executable, os.path.join(os.path.abspath(bench), "process_times.py"), ENGINE,
                   "CVNCPUBench.exe", "CVNGPUStats.exe", "--", "bash", "-c",
                   f"exec -a {ENGINE} bash engine.sh"]
        ran = run_group(command, LIMIT_S, cwd=folder, stderr=subprocess.STDOUT)
        return ran and ran[:2]


def main(argv):
    failed = 0
    for what, body, exit_status, stale, status, said, unsaid in CASES:
        done = run(argv[1], body, exit_status, stale)
        if done is None:
            failures = [f"did not end within {LIMIT_S} s"]
        else:
            got, out = done
            failures = [f"ended with {got}, expected {status}"] if got != status else []
            failures += [f"did not say {text!r}" for text in said if text not in out]
            failures += [f"said {text!r}" for text in unsaid if text in out]
            if failures:
                failures.append(f"its output:\n{out}")
        if failures:
            failed += 1
            print(f"FAIL: {what}:\n  " + "\n  ".join(failures))
    print(f"{len(CASES) - failed} of {len(CASES)} full_run status cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
