#!/usr/bin/env python3
"""The verdict of one GoogleTest program's CTest entry. Runs the program through the runner that
starts it under Wine, with GoogleTest's JSON report, passes its output on as it comes, and passes
only when all of these hold:
- GoogleTest wrote its report, which it does once every test has run: under Wine a program that
  ends in the middle of its run can end with exit code 0;
- the report lists a test (run, skipped or disabled): a run of no test proves nothing;
- the report names no failed test, and Wine reported no unhandled exception;
- the program ended with exit code 0: a failure after the report (abort() in a static destructor,
  a nonzero return from main) shows only there. The exit code is the one entry_job.exe writes to a
  file, as Windows gave it: Wine's server kills with SIGKILL a process whose Unix side has not gone
  half a second after its last thread's end, so on a busy host the job's Unix exit status can say
  signal 9 where the program ended well. Without that file the Unix exit status counts.
The report is read, not the output, so a test that prints a line like GoogleTest's summary cannot
fake a pass. The caller's GTEST_* variables, and the Bazel ones GoogleTest also reads, are dropped:
every entry runs all its program's tests. The entries' RUNNER ends with entry_job.exe, which runs
the program in a job of its own and ends what it left running once it has ended, and takes the
option --exit-code-file. The report's folder, in the temp folder, goes with the verdict, and also
when CTest kills the judge at the time limit.
Prints the output, then one "verdict: " line; ends with exit code 0 for a pass, 1 otherwise.
Usage: gtest_entry.py RUNNER... PROGRAM.exe"""
import json
import os
import secrets
import shutil
import subprocess
import sys
import tempfile

# The support folder's job_run, which reads the exit code that entry_job.exe writes and waits for a
# program's end.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import job_run  # noqa: E402

UNHANDLED = b"wine: Unhandled "
# What the judge tells its folder's guard once it has removed the folder itself.
REMOVED = b"removed"
# Read by GoogleTest besides its GTEST_* variables: a filter, fail-fast and a report file.
BAZEL_VARIABLES = ("TESTBRIDGE_TEST_ONLY", "TESTBRIDGE_TEST_RUNNER_FAIL_FAST", "XML_OUTPUT_FILE")


def program_environment():
    return {name: value for name, value in os.environ.items()
            if not name.startswith("GTEST_") and name not in BAZEL_VARIABLES}


def run(command):
    """Runs command with its output passed on; returns its exit code and whether Wine reported an
    unhandled exception. The program's end, not the end of its output, ends the run (job_run's
    wait()): a process it started, Wine's desktop process among them, can hold the output pipe long
    after it."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               env=program_environment())
    output, _ = job_run.wait(process, pass_on=sys.stdout.buffer)
    return process.returncode, UNHANDLED in output


def guard(folder):
    """Leaves a process outside the judge's process tree that removes folder when the judge ends
    without having said that it removed it itself: at an entry's time limit CTest kills the judge
    and every process below it at once, with no time for clean-up. Returns the pipe's end on which
    the judge says so; the guard reads to the end of the pipe, which comes when the judge ends."""
    folder = os.path.abspath(folder)
    read_end, write_end = os.pipe()
    first = os.fork()
    if first == 0:
        try:
            os.setsid()
            if os.fork() == 0:
                # Its parent ends at once, so it is nobody's child in the tree. It holds none of
                # the entry's files: CTest would wait for the end of the output it holds.
                null = os.open(os.devnull, os.O_RDWR)
                for standard in (0, 1, 2):
                    os.dup2(null, standard)
                os.closerange(3, read_end)
                os.closerange(read_end + 1, os.sysconf("SC_OPEN_MAX"))
                said = b""
                while chunk := os.read(read_end, 64):
                    said += chunk
                if said != REMOVED:
                    shutil.rmtree(folder, ignore_errors=True)
        finally:
            os._exit(0)
    os.close(read_end)
    os.waitpid(first, 0)
    return write_end


def with_exit_code_file(command, path):
    """command with entry_job.exe's option to write the exit code to path, when it holds the job."""
    for i, part in enumerate(command):
        if os.path.basename(part).lower() == "entry_job.exe":
            return command[:i + 1] + ["--exit-code-file=" + path] + command[i + 1:]
    return command


def windows_exit_code(unix_status, path):
    """The program's exit code from the job's file; the Unix exit status when there is none, which
    is then said: the job never reached the program's end, and what ended was the job itself, or
    wine-run or Wine's loader before it."""
    code = job_run.written_exit_code(path)
    if code is None:
        how = (f"died of signal {-unix_status}" if unix_status < 0
               else f"ended with exit status {unix_status}")
        print(f"gtest_entry: the job wrote no exit code of the program: its command {how}"
              " before the program's end", flush=True)
        return unix_status
    if unix_status < 0:
        print(f"gtest_entry: Wine's process of the job ended by signal {-unix_status} after the"
              f" program had ended with exit code {code}, which counts", flush=True)
    return code


def ending(code):
    if code < 0:
        return f"the program died of signal {-code}"
    return f"the program ended with exit code {code}"


def reasons(code, unhandled, report_path):
    """Why the entry fails; none when it passes."""
    found = []
    try:
        with open(report_path, encoding="utf-8") as f:
            report = json.load(f)
        if not isinstance(report, dict):
            raise ValueError
    except FileNotFoundError:
        found.append("GoogleTest wrote no report: the run ended before every test had run")
    except ValueError:
        found.append("GoogleTest's report is not whole")
    else:
        if not report.get("tests"):
            found.append("no test ran: GoogleTest's report lists none")
        if report.get("failures"):
            found.append(f"GoogleTest's report names failed tests ({report['failures']})")
    if unhandled:
        found.append("Wine reported an unhandled exception")
    if code != 0:
        found.append(ending(code))
    return found


def main():
    command = sys.argv[1:]
    if not command:
        print(__doc__.rsplit("\n", 1)[-1], file=sys.stderr)
        return 2
    # A folder of its own in the temp folder, given to the program in its Windows form. GoogleTest
    # opens its report through the ANSI functions, which read a letter outside the ANSI code page
    # as '?', and makes a relative name whole with the working folder, which is the build folder,
    # whose name may hold any letter. Guarded before it is made.
    folder = os.path.join(tempfile.gettempdir(),
                          f"gtest-report-{os.getpid()}-{secrets.token_hex(4)}")
    said = guard(folder)
    os.mkdir(folder)
    try:
        report_path = os.path.join(folder, "report.json")
        code_path = os.path.join(folder, "exit-code")
        job_command = with_exit_code_file(command, job_run.windows_path(code_path))
        code, unhandled = run(
            job_command + ["--gtest_output=json:" + job_run.windows_path(report_path)])
        if job_command != command:
            code = windows_exit_code(code, code_path)
        found = reasons(code, unhandled, report_path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        os.write(said, REMOVED)
        os.close(said)
    sys.stdout.flush()
    if found:
        print("verdict: FAILED: " + "; ".join(found))
        return 1
    print("verdict: passed: GoogleTest's report of the whole run, exit code 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
