#!/usr/bin/env python3
"""Ctrl-C (SIGINT to the process group, as a terminal sends it) and SIGTERM (to the script alone,
as `kill` sends it) at several moments of scripts/run, scripts/test and the bench scripts that
run Windows programs. Each script is copied with the scripts it sources into a temporary root,
beside stand-ins for the set-up, the host's flavors and cmake on PATH (which records nothing but
makes a build's files, or holds on as a long build), and started in a process group of its own
with SIGINT at its default; the signal comes once the moment has come:
- during the build, while Xvfb starts (a stand-in that holds on before it becomes Xvfb), while
  scripts/wine-run waits for another command that holds the Wine prefix on another display (a
  prefix of the check's own, never made), while ctest runs (a stand-in), while a bench script's
  Windows program runs (a stand-in wine-run whose program, like Wine's, goes on after a Ctrl-C);
- scripts/run with the real run engine under Wine, on the tests' display and prefix, its children
  the fake child under their names, holding on: as wine-run starts for the engine, once the engine
  runs, and once a child of it runs (and the child's own child).
Each time the script ends with 130 (SIGINT) or 143 (SIGTERM), never with the line that reports a
finished run, and leaves no process behind (none whose working folder or command line is in the
temporary root: Wine's processes of the run have the run folder as theirs), no screen folder of its
display, no result file; its Windows programs did not run on.
Usage: interrupt_check.py SOURCE_FOLDER BIN_FOLDER"""
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Guards against a hang only: an interrupted script ends within seconds, and the moments come
# within seconds of the start (the engine's first child after its system information).
LIMIT_S = 90
CHILDREN = ["CVNCPUBench", "CVNRAMBench", "CVNGPUStats", "ZORTA"]
HOLD_MS = 600000  # the fake children's hold: far beyond any limit here
# The line each script prints once its run has finished.
FINISHED = {"scripts/run": "Result file", "scripts/test": "Tests ran",
            "bench/full_run": "(the run folder keeps only", "bench/ram_bench": "== Throughput",
            "bench/cpu_bench": "== Scores", "bench/zorta_bench": "median frame rate",
            "bench/runner": None}  # its program's output is its last


def write_script(path, text):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + text)
    os.chmod(path, 0o755)


def program_bits(path):
    with open(path, "rb") as f:
        image = f.read(4096)
    header = int.from_bytes(image[60:64], "little")
    return 64 if image[header + 4:header + 6] == b"\x64\x86" else 32


class Root:
    """A temporary root with the real scripts and the stand-ins; moments, a file the stand-ins
    write a word to as a moment comes."""

    def __init__(self, work, source, bin_folder, wine_run="real"):
        self.work = work
        self.root = os.path.join(work, "root")
        self.moments = os.path.join(work, "moments")
        self.calls = os.path.join(work, "calls")
        stand_ins = os.path.join(work, "path")
        for folder in ("scripts", "bench"):
            os.makedirs(os.path.join(self.root, folder))
        os.makedirs(stand_ins)
        for name in ["run", "test", "flavors.sh", "processes.sh", "run-folder.sh", "display.sh",
                     "interrupt.sh", "wine-run", "folder-names.sh"]:
            shutil.copy2(os.path.join(source, "scripts", name),
                         os.path.join(self.root, "scripts", name))
        for name in ["full_run", "ram_bench", "cpu_bench", "zorta_bench", "runner",
                     "process_times.py"]:
            shutil.copy2(os.path.join(source, "bench", name),
                         os.path.join(self.root, "bench", name))
        scripts = os.path.join(self.root, "scripts")
        moment = f'echo "$1" >>{shlex.quote(self.moments)}'
        write_script(os.path.join(scripts, "setup"), "")
        self.flavor = ("win64" if program_bits(os.path.join(bin_folder, "CorvanaRunEngine.exe"))
                       == 64 else "win32")
        write_script(os.path.join(scripts, "host-flavors"),
                     "echo win64\n" if self.flavor == "win64" else "echo win32 win64\n")
        write_script(os.path.join(scripts, "decode-results"), 'echo "summary of $1"\n')
        if wine_run == "stand-in":
            # The prefix's claim and release are recorded; a program reads its input, then, as
            # Wine's programs may, goes on after a Ctrl-C, with a child of its own.
            write_script(os.path.join(scripts, "wine-run"), f"""
case "$1" in
  --claim | --claim-or-fail | --release) echo "$1 $2" >>{shlex.quote(self.calls)}; exit 0 ;;
  cmd) exit 0 ;;
esac
cat >/dev/null
trap '' INT
sleep {HOLD_MS // 1000} &
set -- program; {moment}
sleep {HOLD_MS // 1000}
""")
        # cmake: configuring makes build.ninja; building fills bin/ with the engine and the fake
        # child under the children's names, each holding on, or with HOLD_BUILD set holds on
        # itself (as a long build that a Ctrl-C does not end).
        fill = "".join(f'cp {shlex.quote(os.path.join(bin_folder, "fake_child.exe"))}'
                       f' "$2/bin/{c}.exe"\n' for c in CHILDREN)
        write_script(os.path.join(stand_ins, "cmake"), f"""
while [ $# -gt 0 ]; do
  case "$1" in
    -B) mkdir -p "$2"; touch "$2/build.ninja" ;;
    --build)
      if [ -n "${{HOLD_BUILD:-}}" ]; then (set -- build; {moment}); trap '' INT; sleep 600; fi
      mkdir -p "$2/bin"
      cp {shlex.quote(os.path.join(bin_folder, "CorvanaRunEngine.exe"))} "$2/bin/"
      {fill}
      printf 'spawn:sleep:{HOLD_MS}\\nsleep:{HOLD_MS}\\n' >"$2/bin/CVNCPUBench.script"
      for c in CVNRAMBench CVNGPUStats; do printf 'sleep:{HOLD_MS}\\n' >"$2/bin/$c.script"; done
      printf 'no-std-handles\\nsleep:{HOLD_MS}\\n' >"$2/bin/ZORTA.script"
      ;;
  esac
  shift
done
""")
        # Xvfb, with HOLD_XVFB set: holds on before it becomes the real one, its folder made.
        real_xvfb = shutil.which("Xvfb") or "Xvfb"
        write_script(os.path.join(stand_ins, "Xvfb"), f"""
if [ -n "${{HOLD_XVFB:-}}" ]; then (set -- xvfb; {moment}); trap '' INT; sleep 600; fi
exec {shlex.quote(real_xvfb)} "$@"
""")
        # ctest: a test program that goes on after a Ctrl-C.
        write_script(os.path.join(stand_ins, "ctest"),
                     f"trap '' INT\nsleep 600 &\n(set -- ctest; {moment})\nsleep 600\n")
        write_script(os.path.join(stand_ins, "likwid-bench"), 'echo "MByte/s: 1000"\n')
        # gcc -O2 -pthread -o OUTPUT SOURCE: a native build that prints nothing.
        write_script(os.path.join(stand_ins, "gcc"), 'printf "#!/bin/sh\\n" >"$4"; chmod +x "$4"\n')
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "CORVANA_XVFB_FBDIR", "CORVANA_DISPLAY_FILE")}
        self.env["PATH"] = stand_ins + os.pathsep + os.environ["PATH"]
        self.env["CORVANA_BUILD"] = os.path.join(self.root, "build")
        self.env["CORVANA_WINEPREFIX"] = os.path.join(work, "prefix")

    def said(self, word):
        try:
            with open(self.moments) as f:
                return word + "\n" in f.readlines()
        except FileNotFoundError:
            return False


def stat_of(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None


def processes_in(work, spared):
    """The live processes (zombies are not) whose working folder or command line is in work, but
    those in spared: {pid: command line}."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) in spared or int(pid) == os.getpid():
            continue
        try:
            cwd = os.readlink(f"/proc/{pid}/cwd")
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
        except OSError:
            continue
        fields = stat_of(pid)
        if fields is None or fields[0] in "ZX":
            continue
        # Wine's own programs (its desktop, its services), which a program of the run may have
        # started, serve the prefix's other programs too: the server ends them when none is left.
        if line.lower().startswith("c:\\windows\\"):
            continue
        if (cwd + "/").startswith(work + "/") or work in line:
            found[int(pid)] = line.strip()
    return found


def named_in(work, names):
    """Whether a Windows program of names runs with its folder in work (Wine gives a program's
    process the program's path as its command line and its current folder as its working one)."""
    for pid, line in processes_in(work, set()).items():
        first = line.split(" ", 1)[0].replace("\\", "/").rsplit("/", 1)[-1]
        if first in names:
            return True
    return False


def command_runs(work, text):
    return any(text in line for line in processes_in(work, set()).values())


def default_signals():
    os.setsid()
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGQUIT):
        signal.signal(number, signal.SIG_DFL)


def run_interrupted(root, script, env, moment, number):
    """Starts script, sends number once moment() holds; returns (exit status or None at the
    limit, output, what went wrong before the signal or None, the script's process id)."""
    out_path = os.path.join(root.work, "output")
    with open(out_path, "wb") as out:
        process = subprocess.Popen([os.path.join(root.root, script)], cwd=root.work, env=env,
                                   stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                   preexec_fn=default_signals)
    problem = None
    deadline = time.monotonic() + LIMIT_S
    while not moment():
        if process.poll() is not None or time.monotonic() > deadline:
            problem = "the moment did not come"
            break
        time.sleep(0.02)
    if problem is None:
        if number == signal.SIGINT:
            os.killpg(process.pid, number)
        else:
            process.send_signal(number)
    try:
        code = process.wait(timeout=LIMIT_S)
    except subprocess.TimeoutExpired:
        code = None
    with open(out_path, "rb") as f:
        output = f.read().decode("utf-8", "replace")
    return code, output, problem, process.pid


def judge(root, script, number, code, output, problem, pid, spared, extra=()):
    failures = []
    if problem:
        failures.append(f"{problem}; the script ended with {code}: {output[-2000:]!r}")
        return failures
    expected = 128 + number
    if code is None:
        failures.append(f"did not end within {LIMIT_S} s of the signal")
    elif code != expected:
        failures.append(f"ended with {code}, expected {expected}: {output[-2000:]!r}")
    if FINISHED[script] and FINISHED[script] in output:
        failures.append(f"printed {FINISHED[script]!r} as if it had finished: {output[-2000:]!r}")
    # The script has ended: what it started has ended with it (a moment's grace for the kernel
    # to reap what was killed).
    left = processes_in(root.work, spared)
    for _ in range(50):
        if not left:
            break
        time.sleep(0.1)
        left = processes_in(root.work, spared)
    if left:
        failures.append(f"left running: {sorted(left.values())}")
    for pid_left in left:
        try:
            os.kill(pid_left, signal.SIGKILL)
        except ProcessLookupError:
            pass
    screens = os.path.join(root.root, "build", "xvfb")
    if os.path.isdir(screens) and os.listdir(screens):
        failures.append(f"left the screen folders {os.listdir(screens)} in {screens}")
    for folder, _, files in os.walk(root.root):
        if "rawresults.dat" in files:
            failures.append(f"the engine ran to its end: {folder}/rawresults.dat")
    return failures + [f for check in extra for f in check(pid)]


def released(root):
    def check(pid):
        with open(root.calls) as f:
            calls = f.read().split("\n")
        return [] if f"--release {pid}" in calls else [
            f"did not release the Wine prefix: {calls}"]
    return check


def copies_removed(root):
    def check(_):
        runs = os.path.join(root.root, "build", root.flavor, "bench-full-run")
        left = [os.path.join(d, n) for d, _, files in os.walk(runs) for n in files
                if n.endswith(".exe")]
        return [f"left the run's copies of the programs: {left}"] if left else []
    return check


def check_stand_in(source, bin_folder, script, number, word, env_extra, wine_run):
    """script with stand-ins (no Windows program runs), on a display of its own, interrupted
    once the stand-in says word."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)
        root = Root(work, source, bin_folder, wine_run)
        env = dict(root.env, **env_extra)
        spared = set()
        blocker = None
        extra = []
        if wine_run == "stand-in":
            extra.append(released(root))
        if script == "bench/full_run":
            extra.append(copies_removed(root))
        try:
            if word == "waiting":
                # Another command holds the prefix on another display while it runs.
                blocker = subprocess.Popen(["sleep", "600"], preexec_fn=os.setsid)
                spared.add(blocker.pid)
                callers = env["CORVANA_WINEPREFIX"] + ".callers"
                os.makedirs(callers)
                with open(os.path.join(callers, "display"), "w") as f:
                    f.write(":4242@1.1\n")
                fields = None
                while fields is None or fields[0] != "S":
                    time.sleep(0.01)
                    fields = stat_of(blocker.pid)
                with open(os.path.join(callers, str(blocker.pid)), "w") as f:
                    f.write(fields[19] + "\n")

                def moment():
                    try:
                        with open(os.path.join(work, "output")) as f:
                            return "wine-run: waiting:" in f.read()
                    except FileNotFoundError:
                        return False
            else:
                def moment():
                    return root.said(word)
            code, output, problem, pid = run_interrupted(root, script, env, moment, number)
            return judge(root, script, number, code, output, problem, pid, spared, extra)
        finally:
            if blocker is not None:
                blocker.kill()
                blocker.wait()
            for pid in processes_in(work, set()):
                os.kill(pid, signal.SIGKILL)


def fixture_display():
    """The tests' display, as wine-run finds it: DISPLAY, else the fixture's file."""
    if os.environ.get("DISPLAY"):
        return {"DISPLAY": os.environ["DISPLAY"],
                "CORVANA_XVFB_FBDIR": os.environ.get("CORVANA_XVFB_FBDIR", "")}
    recorded = {}
    with open(os.environ["CORVANA_DISPLAY_FILE"]) as f:
        for line in f:
            name, _, value = line.rstrip("\n").partition("=")
            recorded.setdefault(name, value)
    return {"DISPLAY": recorded["DISPLAY"],
            "CORVANA_XVFB_FBDIR": recorded.get("CORVANA_XVFB_FBDIR", "")}


def check_engine(source, bin_folder, number, moment_name):
    """scripts/run with the real engine under Wine on the tests' display and prefix, interrupted
    at moment_name."""
    with tempfile.TemporaryDirectory() as work:
        work = os.path.realpath(work)
        root = Root(work, source, bin_folder)
        env = dict(root.env, **fixture_display())
        env["CORVANA_WINEPREFIX"] = os.environ.get("CORVANA_WINEPREFIX",
                                                   os.path.join(source, ".wine"))
        moments = {
            "as wine-run starts for the engine":
                lambda: command_runs(work, "wine-run CorvanaRunEngine.exe start"),
            "once the engine runs": lambda: named_in(work, {"CorvanaRunEngine.exe"}),
            "once a child of the engine runs":
                lambda: named_in(work, {c + ".exe" for c in CHILDREN}),
        }
        try:
            code, output, problem, pid = run_interrupted(root, "scripts/run", env,
                                                         moments[moment_name], number)
            return judge(root, "scripts/run", number, code, output, problem, pid, set())
        finally:
            for pid in processes_in(work, set()):
                os.kill(pid, signal.SIGKILL)


def main():
    source, bin_folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    INT, TERM = signal.SIGINT, signal.SIGTERM
    # (script, signal, the stand-in's word for its moment, environment, wine-run)
    stand_in_cases = [
        ("scripts/run", INT, "build", {"HOLD_BUILD": "1"}, "real"),
        ("scripts/run", TERM, "build", {"HOLD_BUILD": "1"}, "real"),
        ("scripts/run", INT, "xvfb", {"HOLD_XVFB": "1"}, "real"),
        ("scripts/run", TERM, "xvfb", {"HOLD_XVFB": "1"}, "real"),
        ("scripts/run", INT, "waiting", {}, "real"),
        ("scripts/run", TERM, "waiting", {}, "real"),
        ("scripts/test", INT, "build", {"HOLD_BUILD": "1"}, "real"),
        ("scripts/test", INT, "ctest", {}, "real"),
        ("scripts/test", TERM, "ctest", {}, "real"),
        ("bench/full_run", INT, "program", {}, "stand-in"),
        ("bench/full_run", TERM, "program", {}, "stand-in"),
        ("bench/ram_bench", INT, "program", {}, "stand-in"),
        ("bench/cpu_bench", INT, "program", {}, "stand-in"),
        ("bench/zorta_bench", INT, "program", {}, "stand-in"),
        ("bench/runner", INT, "program", {}, "stand-in"),
        ("bench/runner", TERM, "program", {}, "stand-in"),
        # On the caller's display: no display of its own, whose stop would release the prefix.
        ("bench/runner", INT, "program", {"DISPLAY": ":4242"}, "stand-in"),
    ]
    moments = {"build": "during the build", "xvfb": "while Xvfb starts",
               "waiting": "while wine-run waits for another command's display",
               "ctest": "while ctest runs", "program": "while its Windows program runs"}
    cases = [(f"{script}, {signal.Signals(number).name} {moments[word]}"
              + (" on the caller's display" if "DISPLAY" in env else ""),
              lambda s=script, n=number, w=word, e=env, r=wine_run:
              check_stand_in(source, bin_folder, s, n, w, e, r))
             for script, number, word, env, wine_run in stand_in_cases]
    cases += [(f"scripts/run under Wine, {signal.Signals(number).name} {moment}",
               lambda n=number, m=moment: check_engine(source, bin_folder, n, m))
              for number, moment in [(INT, "as wine-run starts for the engine"),
                                     (INT, "once the engine runs"),
                                     (INT, "once a child of the engine runs"),
                                     (TERM, "once a child of the engine runs")]]
    only = os.environ.get("INTERRUPT_CHECK_ONLY")
    failed = False
    for shows, check in cases:
        if only and only not in shows:
            continue
        started = time.monotonic()
        failures = check()
        for failure in failures:
            print(f"FAIL: {shows}: {failure}")
            failed = True
        if not failures:
            print(f"ok: {shows} ({time.monotonic() - started:.1f} s)")
    print("interrupt check: " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
