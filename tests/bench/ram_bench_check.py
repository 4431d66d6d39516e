#!/usr/bin/env python3
"""bench/ram_bench when its reference, likwid-bench, fails: the script, copied into a temporary
root, runs one round beside stand-ins for what it builds and runs (the flavor, the display,
CVNRAMBench under wine-run, gcc's native build, and likwid-bench on PATH), so that nothing is
installed, built or measured.
- Every likwid-bench run gives its figure: exit status 0, every figure in the table.
- A run that fails (non-zero exit), gives no MByte/s figure or does not end within its bound
  (CORVANA_LIKWID_SECONDS; one that ignores the end it is sent is killed after it): the script
  says which run, how, and the end of likwid-bench's output; the other figures are still printed,
  that one reads "failed", and the script ends with exit status 1, saying how many runs failed.
- A bound that is not a whole number of seconds above 0 is refused before anything runs.
Usage: ram_bench_check.py BENCH_FOLDER"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_cases import run_group  # noqa: E402

# A guard against a hang only: with its stand-ins the script ends within a second or two, or its
# bound and the 10 s after it where a stand-in ignores the end it is sent.
LIMIT_S = 60
# The bound of each likwid-bench run in these cases: far above what a stand-in that ends takes on
# a busy host.
BOUND_S = "5"
KEYS = [f"{n}Core{m}" for n in (1, 2, 16) for m in ("Read", "Write", "Mixed")]
# What the stand-in likwid-bench prints where it works: 2^30 * 10 bytes per second.
WORKING_LIKWID = 'echo "Cycles: 123"; echo "MByte/s: 10737.42"; echo "Runtime: 1.0 s"'


def write_script(path, text):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + text)
    os.chmod(path, 0o755)


def make_root(work, bench, likwid):
    """A root holding the real ram_bench and stand-ins for the rest; likwid is the body of the
    stand-in likwid-bench, which gets the script's arguments. Returns (script, env)."""
    root = os.path.join(work, "root")
    stand_ins = os.path.join(work, "path")
    for folder in (os.path.join(root, "bench"), os.path.join(root, "scripts"), stand_ins):
        os.makedirs(folder)
    shutil.copy2(os.path.join(bench, "ram_bench"), os.path.join(root, "bench", "ram_bench"))
    scripts = os.path.join(root, "scripts")
    for name in ("folder-names.sh", "interrupt.sh", "processes.sh"):
        shutil.copy2(os.path.join(bench, "..", "scripts", name), os.path.join(scripts, name))
    with open(os.path.join(scripts, "flavors.sh"), "w") as f:
        f.write('run_flavor() { echo win64; }\nbuild_flavor() { :; }\n'
                'flavor_dir() { echo "$1"; }\n')
    with open(os.path.join(scripts, "display.sh"), "w") as f:
        f.write("ensure_display() { :; }\nstop_own_display() { :; }\n"
                '. "$(dirname "${BASH_SOURCE[0]}")/interrupt.sh"\n')
    answer = {"benchmarks": [{k + "RAMBench": 8.0} for k in KEYS],
              "stateData": [{"1MB": 10.0}, {"128MB": 80.0}]}
    # It reads its request, as the benchmark does: the writer of the request never meets a pipe
    # closed early.
    write_script(os.path.join(scripts, "wine-run"),
                 f"cat >/dev/null\necho 'B: INFO: the RAM benchmark'\n"
                 f"echo 'R: {json.dumps(answer)}'\n")
    native = "\n".join([f"{k} 16.0" for k in KEYS] + [f"{k}Zero 20.0" for k in KEYS]
                       + ["chase128MB 40.0"])
    # gcc -O2 -pthread -o OUTPUT SOURCE: the "native build" prints fixed figures.
    write_script(os.path.join(stand_ins, "gcc"),
                 f"printf '#!/bin/sh\\ncat <<EOF\\n{native}\\nEOF\\n' >\"$4\"\nchmod +x \"$4\"\n")
    write_script(os.path.join(stand_ins, "likwid-bench"), likwid + "\n")
    env = {k: v for k, v in os.environ.items() if k != "CORVANA_BUILD"}
    env["PATH"] = stand_ins + os.pathsep + env["PATH"]
    env["CORVANA_LIKWID_SECONDS"] = BOUND_S
    return os.path.join(root, "bench", "ram_bench"), env


def likwid_figures(out):
    """{figure: likwid column} from the throughput table."""
    figures = {}
    for line in out.splitlines():
        words = line.split()
        if len(words) >= 6 and words[0] in KEYS:
            figures[words[0]] = words[3]
    return figures


# (what the case shows, the stand-in likwid-bench, expected exit status, figures expected to
#  read "failed", lines expected on standard error, text expected absent from it)
FAILURE_ERROR = "\n".join(f"echo 'likwid line {i}' >&2" for i in range(1, 9))
CASES = [
    ("every run gives its figure", WORKING_LIKWID, 0, [], [], "ram_bench:"),
    ("the 16-thread runs fail: said with the end of their error text",
     'case "$4" in *:16) ' + FAILURE_ERROR + '; echo "ERROR: cannot pin 16 threads" >&2;'
     ' exit 1 ;; esac\n' + WORKING_LIKWID, 1, ["16CoreRead", "16CoreWrite", "16CoreMixed"],
     ["ram_bench: round 1: likwid-bench -t load_sse -w S0:256MB:16 failed (exit status 1);"
      " its output ends with:",
      "  likwid line 5", "  likwid line 8", "  ERROR: cannot pin 16 threads",
      "ram_bench: round 1: likwid-bench -t copy_mem_sse -w S0:512MB:16 failed (exit status 1);"
      " its output ends with:",
      'ram_bench: 3 of 9 likwid-bench runs failed (said above): their figures read "failed"'],
     "likwid line 4\n"),
    ("a run that exits 0 without a figure",
     'if [ "$2" = store_mem_sse ]; then echo "Unknown test case store_mem_sse"; exit 0; fi\n'
     + WORKING_LIKWID, 1, ["1CoreWrite", "2CoreWrite", "16CoreWrite"],
     ["ram_bench: round 1: likwid-bench -t store_mem_sse -w S0:256MB:2 gave no MByte/s figure;"
      " its output ends with:",
      "  Unknown test case store_mem_sse",
      'ram_bench: 3 of 9 likwid-bench runs failed (said above): their figures read "failed"'],
     "load_sse"),
    ("a run that fails silently", 'if [ "$4" = S0:512MB:1 ]; then exit 3; fi\n'
     + WORKING_LIKWID, 1, ["1CoreMixed"],
     ["ram_bench: round 1: likwid-bench -t copy_mem_sse -w S0:512MB:1 failed (exit status 3);"
      " its output ends with:", "  (nothing)",
      'ram_bench: 1 of 9 likwid-bench runs failed (said above): their figures read "failed"'],
     "load_sse"),
    ("a run that gives its figure, then fails", WORKING_LIKWID
     + '\nif [ "$2" = load_sse ]; then echo "ERROR: cannot free the stream" >&2; exit 1; fi',
     1, ["1CoreRead", "2CoreRead", "16CoreRead"],
     ["ram_bench: round 1: likwid-bench -t load_sse -w S0:256MB:1 failed (exit status 1);"
      " its output ends with:",
      "  MByte/s: 10737.42", "  ERROR: cannot free the stream"],
     "store_mem_sse"),
    # It replaces itself with the sleep, so that the end sent to it reaches what hangs.
    ("a run that hangs: ended at its bound, said with what it printed",
     'if [ "$4" = S0:512MB:16 ]; then echo "Allocate: 16 threads"; exec sleep 600; fi\n'
     + WORKING_LIKWID, 1, ["16CoreMixed"],
     ["ram_bench: round 1: likwid-bench -t copy_mem_sse -w S0:512MB:16 did not end within"
      f" {BOUND_S} s and was ended; its output ends with:", "  Allocate: 16 threads",
      'ram_bench: 1 of 9 likwid-bench runs failed (said above): their figures read "failed"'],
     "failed (exit status"),
    ("a run that hangs and ignores the end it is sent: killed",
     'if [ "$4" = S0:256MB:2 ] && [ "$2" = load_sse ]; then trap "" TERM; exec sleep 600; fi\n'
     + WORKING_LIKWID, 1, ["2CoreRead"],
     ["ram_bench: round 1: likwid-bench -t load_sse -w S0:256MB:2 did not end within"
      f" {BOUND_S} s and was ended; its output ends with:", "  (nothing)",
      'ram_bench: 1 of 9 likwid-bench runs failed (said above): their figures read "failed"'],
     "failed (exit status"),
    ("a run killed before its bound is a failure, not a time-out",
     'if [ "$4" = S0:256MB:1 ] && [ "$2" = store_mem_sse ]; then kill -9 $$; fi\n'
     + WORKING_LIKWID, 1, ["1CoreWrite"],
     ["ram_bench: round 1: likwid-bench -t store_mem_sse -w S0:256MB:1 failed (exit status 137);"
      " its output ends with:"],
     "did not end"),
]


# Bounds refused (a time-out with a unit, none, one below zero): the likwid-bench stand-in logs
# each run, so that a refusal made late shows.
REFUSED_BOUNDS = ["1m", "0", "-5"]


def run_script(script, env):
    """(exit status, standard output, standard error) of one round of the script, or None where it
    did not end within LIMIT_S: then it and whatever it started (a stand-in that hangs) are ended,
    as a process group of their own."""
    return run_group(["bash", script, "1"], LIMIT_S, env=env)


def check_refused(bench, bound):
    with tempfile.TemporaryDirectory() as work:
        ran = os.path.join(work, "likwid-ran")
        script, env = make_root(work, bench, f'echo run >>"{ran}"\n' + WORKING_LIKWID)
        env["CORVANA_LIKWID_SECONDS"] = bound
        done = run_script(script, env)
        if done is None:
            return [f"did not end within {LIMIT_S} s"]
        status, _, err = done
        failures = []
        if status != 2:
            failures.append(f"ended with {status}, expected 2")
        said = (f"ram_bench: CORVANA_LIKWID_SECONDS='{bound}' is not a whole number of seconds"
                " above 0")
        if said not in err.splitlines():
            failures.append(f"did not say {said!r}")
        if os.path.exists(ran):
            failures.append("ran likwid-bench")
    if failures:
        failures.append(f"its standard error:\n{err}")
    return failures


def check(bench, likwid, status, failed, said, unsaid):
    with tempfile.TemporaryDirectory() as work:
        script, env = make_root(work, bench, likwid)
        done = run_script(script, env)
    if done is None:
        return [f"did not end within {LIMIT_S} s"]
    returncode, out, err = done
    failures = []
    if returncode != status:
        failures.append(f"ended with {returncode}, expected {status}")
    figures = likwid_figures(out)
    expected = {k: "failed" if k in failed else "10.0" for k in KEYS}
    if figures != expected:
        failures.append(f"likwid column {figures}, expected {expected}")
    lines = err.splitlines()
    failures += [f"did not say {line!r}" for line in said if line not in lines]
    if unsaid in err:
        failures.append(f"said {unsaid!r}")
    if failures:
        failures.append(f"its output:\n{out}\nits standard error:\n{err}")
    return failures


def main(argv):
    failed = 0
    for case in CASES:
        failures = check(argv[1], *case[1:])
        if failures:
            failed += 1
            print(f"FAIL: {case[0]}:\n  " + "\n  ".join(failures))
    for bound in REFUSED_BOUNDS:
        failures = check_refused(argv[1], bound)
        if failures:
            failed += 1
            print(f"FAIL: the bound {bound!r} refused:\n  " + "\n  ".join(failures))
    total = len(CASES) + len(REFUSED_BOUNDS)
    print(f"{total - failed} of {total} ram_bench cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
