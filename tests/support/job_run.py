"""Runs a Windows program under Wine in a job of its own (entry_job.exe) and gives its exit code as
Windows gives it. The Unix exit status of Wine's process does not always say it: Wine's server
kills with SIGKILL a process whose Unix side has not gone within half a second of its last thread's
end (process_sigkill in Wine's server/process.c), which a busy host can exceed, so a program that
did all its work and ended with exit code 0 can read as killed by signal 9. entry_job.exe writes
the program's exit code to a file once the program has ended; that file's code counts. When the
Unix status differs from it, this is said on standard error.
A wait ends with the program's process, not with the end of its output pipes: a process that the
program started can hold them long after it, Wine's desktop process (explorer.exe /desktop) for
minutes, as long as any program of the prefix uses the desktop."""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ENTRY_JOB = "entry_job.exe"
# How long the output may still come once the program's process has ended: what it wrote is in
# the pipe by then, only its reading is left.
OUTPUT_GRACE_S = 5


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


def _read(stream, chunks, pass_on):
    """Reads stream to its end into chunks, writing each to pass_on too when it is given, until
    pass_on cannot take more."""
    while chunk := os.read(stream.fileno(), 65536):
        chunks.append(chunk)
        if pass_on is not None:
            try:
                pass_on.write(chunk)
                pass_on.flush()
            except (OSError, ValueError):
                # Its reader has gone (a closed pipe) or it was closed. The reading goes on: a
                # program whose pipe is no longer read blocks once the pipe is full, and the wait
                # with it.
                pass_on = None


def wait(process, timeout=None, pass_on=None):
    """Waits for process (a subprocess.Popen) to end, reading its piped standard output and error
    meanwhile, and returns them as communicate() does (bytes, None for a stream not piped): what
    they held when process ended, and what came within OUTPUT_GRACE_S after. pass_on, a binary
    file, gets the output as it comes, as long as it takes it. After timeout seconds process is
    killed (the job then ends the program) and TimeoutExpired is raised with the output so far."""
    streams = [stream for stream in (process.stdout, process.stderr) if stream is not None]
    read = {stream: [] for stream in streams}
    readers = [threading.Thread(target=_read, args=(stream, read[stream], pass_on), daemon=True)
               for stream in streams]
    for reader in readers:
        reader.start()

    def taken():
        # A copy: a reader may still append, once a holder of the pipe writes to it.
        return tuple(None if stream is None else b"".join(list(read[stream]))
                     for stream in (process.stdout, process.stderr))

    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise subprocess.TimeoutExpired(process.args, timeout, *taken()) from None
    bound = time.monotonic() + OUTPUT_GRACE_S
    for reader in readers:
        reader.join(max(0, bound - time.monotonic()))
    return taken()


def run(wine_run, bin_dir, command, timeout, **popen):
    """Runs command to its end, as subprocess.run does with capture_output; the CompletedProcess's
    returncode is exit_code()'s. The run ends with the program (see wait()), and timeout is the
    program's."""
    process = start(wine_run, bin_dir, command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                    **popen)
    try:
        stdout, stderr = wait(process, timeout)
    except subprocess.TimeoutExpired:
        shutil.rmtree(os.path.dirname(process.exit_code_report), ignore_errors=True)
        raise
    return subprocess.CompletedProcess(process.args, exit_code(process), stdout, stderr)
