#!/usr/bin/env python3
"""scripts/decode-results --summary on documents whose run log tells why a graphics test failed:
the summary gives the log's reason (could not be found, could not be started, its exit code, the
missing or short result file, the bound) and says "not installed" only of a test that could not be
found. The logs hold the runner's own lines, with lines of other writers between them.
Usage: graphics_summary_check.py DECODE_RESULTS"""
import json
import os
import subprocess
import sys
import tempfile

from result_payload import encoded

NOT_INSTALLED = "not installed beside the engine"
LATER = ", so the adapter's tests stopped there and "


def log(*messages):
    return [f"S 100   {i}.5  {m}" for i, m in enumerate(messages)]


def failed(name):
    return f"ERROR: {name} GPU benchmark failed, aborting further tests on this GPU"


BENCH = "INFO: Bench Wine Adapter @(Fake Monitor) on display(1) = main"
# A sustained-write job's lines, which may come between the runner's.
JOB_LINES = ["ERROR: CreateProcess failed: File not found. (2)",
             "ERROR: CVNDriveBench.exe Abnormal child exit code: (1) Last error: Broken pipe. (109)"]

# What shows, the scores the adapter kept, its log, the summary line on the failed test.
CASES = [
    ("a test that could not be found",
     {}, log(BENCH, "ERROR: CreateProcess failed File not found. (2)", failed("Tarvel")),
     '    the test "Tarvel" (MELDRA.exe) failed: it is a graphics test outside this suite, not'
     " installed beside the engine (ERROR: CreateProcess failed File not found. (2))" + LATER
     + "TOSK, LUNE, BRISQ, KORAV, ZORTA did not run"),
    ("the suite's own test not found",
     {"dx09Tarvel": "1", "dx09Tosk": "2", "dx09Belmot": "3", "dx10Yskar": "4", "dx10Orvanth": "5"},
     log(BENCH, "INFO: Orvanth FPS: 5 FS=() DS=() FPSDET=()",
         "ERROR: CreateProcess failed Path not found. (3)", failed("Pellun")),
     '    the test "Pellun" (ZORTA.exe) failed: it was not found beside the engine'
     " (ERROR: CreateProcess failed Path not found. (3))"),
    ("a test that was there but could not be started",
     {}, log(BENCH, "ERROR: CreateProcess failed Bad EXE format. (193)", failed("Tarvel")),
     '    the test "Tarvel" (MELDRA.exe) failed: it could not be started'
     " (ERROR: CreateProcess failed Bad EXE format. (193))" + LATER
     + "TOSK, LUNE, BRISQ, KORAV, ZORTA did not run"),
    ("a failed exit code, a job's lines around it",
     {"dx09Tarvel": "57.3"},
     log(BENCH, "INFO: Tarvel FPS: 57.3 FS=() DS=() FPSDET=()", JOB_LINES[0],
         "ERROR: Tosk procretcode: 1", JOB_LINES[1], failed("Tosk")),
     '    the test "Tosk" (TOSK.exe) failed: it ended with exit code 1'
     " (ERROR: Tosk procretcode: 1)" + LATER + "LUNE, BRISQ, KORAV, ZORTA did not run"),
    ("exit code 0 without a result file of its run",
     {"dx09Tarvel": "57.3", "dx09Tosk": "1"},
     log(BENCH, "INFO: Tosk FPS: 1 FS=() DS=() FPSDET=()", "ERROR: Belmot procretcode: 0",
         failed("Belmot")),
     '    the test "Belmot" (LUNE.exe) failed: it ended with exit code 0 without a complete result'
     " file written in its run: LUNE.dat was missing, short or left from before"
     " (ERROR: Belmot procretcode: 0)" + LATER + "BRISQ, KORAV, ZORTA did not run"),
    ("a test ended at its bound, with what it left running",
     {"dx09Tarvel": "57.3"},
     log(BENCH, "INFO: Tarvel FPS: 57.3 FS=() DS=() FPSDET=()",
         "ERROR: Tosk did not end within 300 s and was ended", JOB_LINES[1], failed("Tosk")),
     '    the test "Tosk" (TOSK.exe) failed: it was still running at its bound and was ended'
     " (ERROR: Tosk did not end within 300 s and was ended)" + LATER
     + "LUNE, BRISQ, KORAV, ZORTA did not run"),
    ("a failure line without a reason before it: another test's reason is not taken",
     {"dx09Tarvel": "57.3"},
     log("ERROR: Tarvel procretcode: 2", BENCH, "INFO: Tarvel FPS: 57.3 FS=() DS=() FPSDET=()",
         failed("Tosk")),
     '    the test "Tosk" (TOSK.exe) failed: the log gives no reason' + LATER
     + "LUNE, BRISQ, KORAV, ZORTA did not run"),
]


def check(decode, scores, logs, expected):
    document = {
        "systemInfo": {"compSysManu": "The Wine Project"},
        "components": [{"componentInfo": {"familyGroup": "Graphics Card", "phyModel": "Wine Adapter",
                                          "dispWinOrdinal": "1", "monHWName": "Fake Monitor"},
                        "benchmarks": scores}],
        "logs": logs}
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "rawresults.dat")
        with open(path, "wb") as f:
            f.write(encoded(json.dumps(document).encode()))
        done = subprocess.run([decode, path, "--summary"], capture_output=True, text=True)
    if done.returncode != 0 or done.stderr:
        return [f"ended with {done.returncode}: {done.stdout}{done.stderr}"]
    lines = [line for line in done.stdout.splitlines() if line.startswith("    the test ")]
    failures = [] if lines == [expected] else [f"failed-test lines {lines},\nexpected [{expected!r}]"]
    if NOT_INSTALLED in done.stdout and NOT_INSTALLED not in expected:
        failures.append("says not installed")
    return failures


def main():
    decode = sys.argv[1]
    failed_any = False
    for shows, scores, logs, expected in CASES:
        for failure in check(decode, scores, logs, expected):
            print(f"FAIL: {shows}: {failure}")
            failed_any = True
    return 1 if failed_any else 0


if __name__ == "__main__":
    sys.exit(main())
