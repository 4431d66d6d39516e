"""Runs a Windows program under Wine in a job of its own (entry_job.exe) and gives its exit code as
Windows gives it. The Unix exit status of Wine's process does not always say it: Wine's server
kills with SIGKILL a process whose Unix side has not gone within half a second of its last thread's
end (process_sigkill in Wine's server/process.c), which a busy host can exceed, so a program that
did all its work and ended with exit code 0 can read as killed by signal 9. entry_job.exe writes
the program's exit code to a file once the program has ended; that file's code counts. When the
Unix status differs from it, this is said on standard error."""
import os
import shutil
import subprocess
import sys
import tempfile

ENTRY_JOB = "entry_job.exe"


def windows_path(path):
    """The Windows form of a Unix path: Wine's drive Z: is the Unix root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def start(wine_run, bin_dir, command, **popen):
    """Starts command (the program and its arguments) as subprocess.Popen does; exit_code() reads
    its end. Killing the returned process ends the program too: the job ends it."""
    folder = tempfile.mkdtemp(prefix="corvana-exit-code-")
    report = os.path.join(folder, "exit-code")
    process = subprocess.Popen(
        [wine_run, os.path.join(bin_dir, ENTRY_JOB), "--exit-code-file=" + windows_path(report),
         *command], **popen)
    process.exit_code_report = report
    process.program = os.path.basename(command[0])
    return process


def written_exit_code(path):
    """The exit code entry_job.exe wrote to path; None when it wrote none (or not all of it)."""
    try:
        with open(path, encoding="ascii") as f:
            text = f.read().strip()
    except FileNotFoundError:
        return None
    return int(text) if text.isdigit() else None


def exit_code(process):
    """The program's exit code as Windows gave it, once process has ended; the Unix exit status
    when the program's end was not reached (the job was killed, or could not start it)."""
    report = process.exit_code_report
    try:
        code = written_exit_code(report)
    finally:
        shutil.rmtree(os.path.dirname(report), ignore_errors=True)
    if code is None:
        return process.returncode
    if process.returncode < 0:
        print(f"job_run: Wine's process of {ENTRY_JOB} ended by signal {-process.returncode} after"
              f" {process.program} had ended with exit code {code}, which counts: Wine's server"
              " kills a process whose Unix side has not gone half a second after its last"
              " thread's end", file=sys.stderr, flush=True)
    return code


def run(wine_run, bin_dir, command, timeout, **popen):
    """Runs command to its end, as subprocess.run does with capture_output; the CompletedProcess's
    returncode is exit_code()'s."""
    process = start(wine_run, bin_dir, command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    **popen)
    try:
        stdout, stderr = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise
    return subprocess.CompletedProcess(process.args, exit_code(process), stdout, stderr)
