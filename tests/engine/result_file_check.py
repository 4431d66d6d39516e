#!/usr/bin/env python3
"""The result file of real runs of CorvanaRunEngine.exe under Wine, with the fake child standing in
for the CPU and GPU statistics children, where a test program under Wine cannot reach: Unix
symbolic links, which Wine shows as plain files, a folder that refuses new files, and two runs at
once in one folder.
- A stale "rawresults.dat.partial" that is a link (to a read-only file or an empty folder outside
  the run's folder, or dangling): this run and the next end with exit code 0 and a whole result
  file, and the link and what it points to stay as they were.
- A link named "rawresults.dat" to a file outside: the run replaces the link, and the file it
  pointed to stays as it was.
- A run folder that refuses new files (immutable, which even root cannot write in): the run tries
  to create its first partial file once, names that file, "rawresults.dat.<process id>.1.partial",
  in its error and ends with exit code 1 at once, leaving the folder as it was.
- Eight runs started together in one folder, round after round, with the processor's answer of
  some megabytes and the other children missing or answering at once; the GPU statistics child,
  the last one a run starts, answers only once every run's is waiting, so that the runs end close
  together and their moves over "rawresults.dat" meet: every run ends with exit code 0, no partial
  file is left, and "rawresults.dat" is one whole document of that round.
Usage: result_file_check.py WINE_RUN BIN_DIR DECODE_RESULTS"""
import json
import os
import random
import re
import stat
import subprocess
import sys
import tempfile
import time

from engine_folder import prepare_run_folder
# The support folder's job_run, which gives a program's exit code as Windows gives it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import job_run  # noqa: E402

GPU_ANSWER = '{"GPUSTATS_EXIT_CODE":"0"}'
RUNS_AT_ONCE = 8
ROUNDS = 4
# Hexadecimal digits of random bytes hardly compress: the file holds some megabytes too.
BIG_TEXT_BYTES = 3 * 1024 * 1024


# The GPU statistics children of a round wait for this file, which the check makes once all of them
# are waiting (or after this long, when some never come).
GO_FILE = "go"
GO_WAIT_S = 300


def cpu_answer(blob):
    return json.dumps({"benchmarks": [{"intScore": 9}],
                       "componentInfo": [{"cvnVersion": "1", "checkBlob": blob}]},
                      separators=(",", ":"))


def prepare(bin_dir, work, cpu):
    prepare_run_folder(bin_dir, work, {"CVNCPUBench": cpu, "CVNGPUStats": GPU_ANSWER})


def start(wine_run, bin_dir, work, env=None):
    return job_run.start(wine_run, bin_dir, [os.path.join(work, "CorvanaRunEngine.exe"), "start"],
                         cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)


def finish(process):
    output, _ = job_run.wait(process, timeout=600)
    return job_run.exit_code(process), output.decode(errors="replace")


def document_of(work):
    """The decoded document of the folder's result file, or None with what was wrong."""
    done = subprocess.run([DECODE, os.path.join(work, "rawresults.dat")], capture_output=True)
    if done.returncode != 0:
        return None, done.stderr.decode(errors="replace")[-2000:]
    try:
        return json.loads(done.stdout), ""
    except ValueError as e:
        return None, f"not JSON: {e}"


def processor_blob(document):
    """The processor's "checkBlob", as the answer sent it (the engine keeps it as JSON text)."""
    for component in document.get("components", []):
        info = component.get("componentInfo", {}) if isinstance(component, dict) else {}
        if isinstance(info, dict) and "checkBlob" in info:
            return json.loads(info["checkBlob"])
    return None


def children_in(work, program):
    """How many processes of program run in the folder work: Wine gives each Windows process the
    Unix form of its current folder as its working folder, and its command line as it was given,
    and the engine starts its children in its own folder by their bare names."""
    count = 0
    for pid in os.listdir("/proc"):
        try:
            if (pid.isdigit() and os.readlink(f"/proc/{pid}/cwd") == os.path.realpath(work)
                    and open(f"/proc/{pid}/cmdline", "rb").read().startswith(program.encode())):
                count += 1
        except OSError:
            pass
    return count


def release_when_waiting(work, processes):
    """Makes the go file once every run's GPU statistics child waits for it, or every run has
    ended, or after GO_WAIT_S: the runs then go on to their ends together."""
    bound = time.monotonic() + GO_WAIT_S
    while (children_in(work, "CVNGPUStats.exe") < len(processes)
           and any(process.poll() is None for process in processes)
           and time.monotonic() < bound):
        time.sleep(0.05)
    open(os.path.join(work, GO_FILE), "w").close()


def partial_files(work):
    return sorted(n for n in os.listdir(work) if n.endswith(".partial"))


def state_of(path):
    """What a name is, without following a link, and what a link points to: its target's mode and
    content, or that it is a folder or missing."""
    def describe(p):
        if not os.path.lexists(p):
            return "missing"
        if os.path.isdir(p):
            return ("folder", sorted(os.listdir(p)))
        with open(p, "rb") as f:
            return ("file", stat.S_IMODE(os.stat(p).st_mode), f.read())
    if os.path.islink(path):
        target = os.readlink(path)
        return ("link", target, describe(path) if os.path.exists(path) else "dangling")
    return describe(path)


# What a link outside the run's folder points to: made in the folder outside, returning the path.
def read_only_file(outside):
    path = os.path.join(outside, "precious.txt")
    with open(path, "w") as f:
        f.write("not the engine's")
    os.chmod(path, 0o444)
    return path


def empty_folder(outside):
    path = os.path.join(outside, "empty")
    os.mkdir(path)
    return path


def nowhere(outside):
    return os.path.join(outside, "missing", "nothing.dat")


def writable_file(outside):
    path = os.path.join(outside, "elsewhere.dat")
    with open(path, "w") as f:
        f.write("rawBenchData=elsewhere")
    return path


# What a case shows, the name of the link in the run's folder, what it points to, and whether the
# runs leave the link itself in place (a stale partial link) or replace it (the result file).
LINK_CASES = [
    ("a stale partial link to a read-only file outside", "rawresults.dat.partial",
     read_only_file, True),
    ("a stale partial link to an empty folder outside", "rawresults.dat.partial",
     empty_folder, True),
    ("a dangling stale partial link", "rawresults.dat.partial", nowhere, True),
    ("a result file that is a link to a file outside", "rawresults.dat", writable_file, False),
]


def check_link_case(wine_run, bin_dir, name, make, link_stays):
    failures = []
    with tempfile.TemporaryDirectory() as outside, tempfile.TemporaryDirectory() as work:
        target = make(outside)
        os.symlink(target, os.path.join(work, name))
        link_before = state_of(os.path.join(work, name))
        target_before = state_of(target)
        outside_before = sorted(os.listdir(outside))
        prepare(bin_dir, work, cpu_answer("small"))
        for run in (1, 2):
            code, output = finish(start(wine_run, bin_dir, work))
            if code != 0:
                failures.append(f"run {run} ended with {code}: {output[-2000:]}")
            document, why = document_of(work)
            if document is None or processor_blob(document) != "small":
                failures.append(f"run {run} left no whole result file: {why}")
            if os.path.islink(os.path.join(work, "rawresults.dat")):
                failures.append(f"run {run} left rawresults.dat a link")
            if partial_files(work) != ([name] if link_stays else []):
                failures.append(f"run {run} left the partial files {partial_files(work)}")
            if link_stays and state_of(os.path.join(work, name)) != link_before:
                failures.append(f"run {run} changed the link: {state_of(os.path.join(work, name))}")
            if state_of(target) != target_before:
                failures.append(f"run {run} changed {target}: {state_of(target)}")
            if sorted(os.listdir(outside)) != outside_before:
                failures.append(f"run {run} wrote outside its folder: {sorted(os.listdir(outside))}")
    return failures


# Wine's trace of its file calls, each a line of its own on standard error, among the engine's
# output: it shows every create the engine tried.
FILE_TRACE = re.compile(r"[0-9a-f]+:trace:file:[^\n]*\n")
CREATE_TRACE = re.compile(r':trace:file:NtCreateFile .*name=L"[^"]*\\\\(rawresults\.dat\.[^"]*)"')
REFUSED = re.compile(r"error: cannot create rawresults\.dat\.(\d+)\.1\.partial: (.+)")

# What a case shows, and the files in the folder besides the engine's programs when the run starts.
REFUSING_FOLDER_CASES = [
    ("a folder that refuses new files", {}),
    ("a folder that refuses new files, with an older result file and an older version's partial "
     "file", {"rawresults.dat": b"rawBenchData=older", "rawresults.dat.partial": b"rawBenchData=stale"}),
]


def folder_state(work):
    state = {}
    for name in sorted(os.listdir(work)):
        with open(os.path.join(work, name), "rb") as f:
            state[name] = f.read()
    return state


def check_refusing_folder(wine_run, bin_dir, files):
    failures = []
    with tempfile.TemporaryDirectory() as work:
        prepare(bin_dir, work, cpu_answer("small"))
        for name, content in files.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(content)
        before = folder_state(work)
        refuse = subprocess.run(["chattr", "+i", work], capture_output=True)
        if refuse.returncode != 0:
            return [f"the folder cannot be made immutable: {refuse.stderr.decode(errors='replace')}"]
        try:
            env = dict(os.environ, WINEDEBUG="-all,trace+file")
            code, output = finish(start(wine_run, bin_dir, work, env))
        finally:
            subprocess.run(["chattr", "-i", work], check=True)
        tried = CREATE_TRACE.findall(output)
        own = FILE_TRACE.sub("", output)
        errors = [line for line in own.splitlines() if line.startswith("error: ")]
        if code != 1:
            failures.append(f"ended with {code}, not 1: {own[-2000:]}")
        if len(errors) != 1 or not REFUSED.fullmatch(errors[0]):
            failures.append(f"its error does not name its first partial file: {errors}")
        elif tried != [f"rawresults.dat.{REFUSED.fullmatch(errors[0]).group(1)}.1.partial"]:
            failures.append(f"it did not try that one name once, but {tried}")
        if folder_state(work) != before:
            failures.append(f"the folder changed: {sorted(folder_state(work))}")
    return failures


def check_runs_at_once(wine_run, bin_dir):
    """Failures per round, each as (round, text). All rounds share one folder, so that from the
    second on the runs replace an older result file."""
    failures = []
    with tempfile.TemporaryDirectory() as work:
        prepare(bin_dir, work, cpu_answer("none yet"))
        for round_number in range(1, ROUNDS + 1):
            def fail(text):
                failures.append((round_number, text))
            # Each round's answer of its own, so that the file is known to be this round's.
            blob = random.Random(round_number).randbytes(BIG_TEXT_BYTES // 2).hex()
            prepare(bin_dir, work, cpu_answer(blob))
            with open(os.path.join(work, "CVNGPUStats.script"), "w", newline="") as f:
                f.write(f"wait-file:{GO_WAIT_S * 1000}:{GO_FILE}\nline:R: {GPU_ANSWER}\n")
            if os.path.exists(os.path.join(work, GO_FILE)):
                os.remove(os.path.join(work, GO_FILE))
            processes = [start(wine_run, bin_dir, work) for _ in range(RUNS_AT_ONCE)]
            release_when_waiting(work, processes)
            for run, process in enumerate(processes, 1):
                code, output = finish(process)
                if code != 0:
                    fail(f"run {run} ended with {code}: {output[-2000:]}")
            result = os.path.join(work, "rawresults.dat")
            size = os.path.getsize(result) if os.path.exists(result) else 0
            document, why = document_of(work)
            if document is None or processor_blob(document) != blob:
                fail(f"rawresults.dat ({size} bytes) is no whole document of this round: {why}")
            elif size < 1024 * 1024:
                fail(f"rawresults.dat holds only {size} bytes, not some megabytes")
            if partial_files(work):
                fail(f"partial files left: {partial_files(work)}")
    return failures


def main():
    global DECODE
    wine_run, bin_dir, DECODE = sys.argv[1:4]
    failed = False
    for what, name, make, link_stays in LINK_CASES:
        for failure in check_link_case(wine_run, bin_dir, name, make, link_stays):
            print(f"FAIL: {what}: {failure}")
            failed = True
    for what, files in REFUSING_FOLDER_CASES:
        for failure in check_refusing_folder(wine_run, bin_dir, files):
            print(f"FAIL: {what}: {failure}")
            failed = True
    for round_number, failure in check_runs_at_once(wine_run, bin_dir):
        print(f"FAIL: {RUNS_AT_ONCE} runs at once, round {round_number}: {failure}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
