#!/usr/bin/env python3
"""The user's scripts scripts/build and scripts/run, copied with scripts/flavors.sh and
scripts/run-folder.sh into a temporary root, beside stand-ins for what they start (the set-up, the
host's flavors, the display, wine-run, the decoder, and cmake on PATH, which records its calls and
makes a build's files), so that nothing is installed, built or run under Wine:
- scripts/build with a flavor it does not know ends with exit status 2 and one line, before the
  set-up or cmake runs; with a known flavor, or none, it builds the flavor it names.
- scripts/run builds and runs the release (win32) where the host runs both flavors, and win64
  where the host runs only that; two runs in the same second each get a run folder of their own,
  the second one last in `ls -d run/*/`.
- A build of a flavor while another build of it holds on waits, and says so in one line that names
  that build's command (its whole letters within 80 bytes, whatever the checkout's folder name),
  and neither configures nor builds until the lock is free; then it builds. It waits as well when
  the build root was removed meanwhile; a build of the other flavor goes on at once.
- new_run_folder (scripts/run-folder.sh), run several times at once in one second, gives each a
  distinct, new and empty folder, never the earlier run's folder of that second; made one after
  another, each is the last in `ls -d run/*/` in the C and C.UTF-8 locales.
Usage: scripts_check.py SCRIPTS_FOLDER"""
import os
import re
import selectors
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_cases import run_cases  # noqa: E402

# A guard against a hang only: every script here ends within a second or two when it works.
LIMIT_S = 60
PROGRAMS = ["CorvanaRunEngine", "CVNCPUBench", "CVNRAMBench", "CVNGPUStats", "ZORTA"]
STAMP = "20240101-120000"  # the time the stand-in date gives


def write_script(path, text):
    with open(path, "w", errors="surrogateescape") as f:  # paths in it may hold any bytes
        f.write("#!/usr/bin/env bash\n" + text)
    os.chmod(path, 0o755)


def make_root(work, scripts, host_flavors, folder="root"):
    """A root work/folder with the real scripts under test and stand-ins for the rest; returns
    (root, env, calls), calls being the file where the stand-ins record what ran."""
    root = os.path.join(work, folder)
    stand_ins = os.path.join(work, "path")
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(stand_ins)
    for name in ["build", "run", "flavors.sh", "processes.sh", "folder-names.sh",
                 "run-folder.sh", "interrupt.sh"]:
        shutil.copy2(os.path.join(scripts, name), os.path.join(root, "scripts", name))
    calls = os.path.join(work, "calls.log")
    record = f'echo "$*" >>{shlex.quote(calls)}\n'
    here = os.path.join(root, "scripts")
    write_script(os.path.join(here, "setup"), "set -- setup\n" + record)
    write_script(os.path.join(here, "host-flavors"), f'echo "{host_flavors}"\n')
    with open(os.path.join(here, "display.sh"), "w") as f:
        f.write('ensure_display() { :; }\n. "$corvana_root/scripts/interrupt.sh"\n')
    # The engine's result names the program that ran, and where.
    write_script(os.path.join(here, "wine-run"), 'set -- wine-run "$PWD" "$@"\n' + record +
                 'if [ -z "${NO_RESULT:-}" ]; then\n'
                 '  cat CorvanaRunEngine.exe >rawresults.dat\n  echo " in $PWD" >>rawresults.dat\n'
                 'fi\n')
    write_script(os.path.join(here, "decode-results"), 'echo "summary: $(cat "$1")"\n')
    # cmake: configuring makes build.ninja, building makes the programs, each holding its flavor;
    # with HOLD_BUILD set, building says so and goes on once its standard input has ended.
    write_script(os.path.join(stand_ins, "cmake"), 'set -- cmake "$@"\n' + record + """
while [ $# -gt 0 ]; do
  case "$1" in
    -B) mkdir -p "$2"; touch "$2/build.ninja" ;;
    --build) [ -z "${HOLD_BUILD:-}" ] || { echo building; read -r _ || true; }
       mkdir -p "$2/bin/media"; echo media >"$2/bin/media/scene.txt"
       for p in """ + " ".join(PROGRAMS) + """; do basename "$2" >"$2/bin/$p.exe"; done ;;
  esac
  shift
done
""")
    write_script(os.path.join(stand_ins, "date"), f"echo {STAMP}\n")
    env = {k: v for k, v in os.environ.items() if k != "CORVANA_BUILD"}
    env["PATH"] = stand_ins + os.pathsep + env["PATH"]
    return root, env, calls


def read(path):
    try:
        with open(path, errors="surrogateescape") as f:  # paths in it may hold any bytes
            return f.read()
    except FileNotFoundError:
        return ""


def run(command, env, cwd=None):
    try:
        done = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True,
                              errors="surrogateescape", timeout=LIMIT_S)
    except subprocess.TimeoutExpired:
        return None, "", f"did not end within {LIMIT_S} s"
    return done.returncode, done.stdout, done.stderr


def configured(record, build):
    """The (flavor folder, toolchain) of each cmake configure call in the text record."""
    found = []
    for line in record.splitlines():
        words = line.split()
        if words[:2] == ["cmake", "-S"] and "-B" in words:
            toolchain = next((w.rsplit("/", 1)[1] for w in words
                              if w.startswith("-DCMAKE_TOOLCHAIN_FILE=")), None)
            found.append((os.path.relpath(words[words.index("-B") + 1], build), toolchain))
    return found


TOOLCHAINS = {"win32": "mingw-i686.cmake", "win64": "mingw-x86_64.cmake"}


def check_build_refuses(scripts, args):
    with tempfile.TemporaryDirectory() as work:
        root, env, calls = make_root(work, scripts, "win32 win64")
        code, out, err = run([os.path.join(root, "scripts", "build")] + args, env)
        expected = (f"build: unknown flavor '{' '.join(args)}': give win32, win64 or nothing"
                    " (the flavor scripts/run uses)\n")
        failures = []
        if code != 2 or out or err != expected:
            failures.append(f"ended with {code}, printed {out!r} and said {err!r},\n"
                            f"expected 2, nothing and {expected!r}")
        if read(calls):
            failures.append(f"it went on: {read(calls)!r}")
        return failures


def check_build(scripts, host_flavors, args, flavor):
    with tempfile.TemporaryDirectory() as work:
        root, env, calls = make_root(work, scripts, host_flavors)
        code, out, err = run([os.path.join(root, "scripts", "build")] + args, env)
        build = os.path.join(root, "build")
        failures = []
        if code != 0:
            failures.append(f"ended with {code}: {out}{err}")
        if configured(read(calls), build) != [(flavor, TOOLCHAINS[flavor])]:
            failures.append(f"configured {configured(read(calls), build)}, expected {flavor}")
        said = f"Built {flavor} in {build}/{flavor} (its programs in {build}/{flavor}/bin)"
        if said not in out:
            failures.append(f"printed {out!r}, without {said!r}")
        return failures


def check_run(scripts, host_flavors, flavor):
    """Two runs in the same second (the stand-in date's): each its own folder, with the programs
    of the flavor expected and its own result."""
    with tempfile.TemporaryDirectory() as work:
        root, env, calls = make_root(work, scripts, host_flavors)
        failures = []
        folders = []
        for _ in range(2):
            code, out, err = run([os.path.join(root, "scripts", "run")], env)
            if code != 0:
                return [f"ended with {code}: {out}{err}"]
            said = re.search(r"^Result file \((\w+)\): (.*)/rawresults\.dat$", out, re.M)
            if not said or said.group(1) != flavor:
                failures.append(f"printed {out!r}, expected the result file of {flavor}")
                continue
            folder = said.group(2)
            folders.append(folder)
            programs = [read(os.path.join(folder, p + ".exe")).strip() for p in PROGRAMS]
            if programs != [flavor] * len(PROGRAMS):
                failures.append(f"the run folder {folder} holds programs of {programs}")
            if not os.path.isfile(os.path.join(folder, "media", "scene.txt")):
                failures.append(f"the run folder {folder} lacks the media")
            if f"summary: {flavor}\n in {folder}\n" not in out:
                failures.append(f"showed {out!r}, not the result of its own run in {folder}")
        build = os.path.join(root, "build")
        if {f for f, _ in configured(read(calls), build)} != {flavor}:
            failures.append(f"configured {configured(read(calls), build)}, expected {flavor} only")
        runs = [line.split()[1] for line in read(calls).splitlines()
                if line.startswith("wine-run ")]
        if runs != folders:
            failures.append(f"the engine ran in {runs}, expected {folders}")
        if len(folders) == 2:
            if folders[0] == folders[1]:
                failures.append(f"both runs used {folders[0]}")
            code, newest, _ = run(["bash", "-c", "ls -d run/*/ | tail -n 1"], env, cwd=root)
            if newest != os.path.relpath(folders[1], root) + "/\n":
                failures.append(f"the newest folder in ls is {newest!r}, not {folders[1]}")
        return failures


def read_line(stream, limit_s):
    """The next line of a text pipe, "" at its end or when none comes within the limit."""
    selector = selectors.DefaultSelector()
    selector.register(stream, selectors.EVENT_READ)
    line = b""
    deadline = time.monotonic() + limit_s
    fd = stream.fileno()
    while not line.endswith(b"\n"):
        if not selector.select(max(0.0, deadline - time.monotonic())):
            break
        byte = os.read(fd, 1)
        if not byte:
            break
        line += byte
    selector.close()
    return os.fsdecode(line)


def lock_key(path):
    """How /proc/locks names the file path."""
    st = os.stat(path)
    return f" {os.major(st.st_dev):02x}:{os.minor(st.st_dev):02x}:{st.st_ino} "


def held_lock(work):
    """The file under work that a lock is held on, as /proc/locks lists it; None when none is."""
    with open("/proc/locks") as f:
        held = [line for line in f if " -> " not in line]
    for folder, _, files in os.walk(work):
        for name in files:
            path = os.path.join(folder, name)
            if any(lock_key(path) in line for line in held):
                return path
    return None


def wait_for_waiter(key, process):
    """Whether a process comes to wait for the lock held on the file /proc/locks names key (its
    waiters are listed there with "->"); False when process ends first, or at the limit."""
    deadline = time.monotonic() + LIMIT_S
    while time.monotonic() < deadline and process.poll() is None:
        with open("/proc/locks") as f:
            if any(" -> " in line and key in line for line in f):
                return True
        time.sleep(0.05)
    return False


def shown(command, size=80):
    """A command line as the waiting line shows it: its whole letters within size bytes."""
    kept = ""
    for letter in command:
        if len(os.fsencode(kept + letter)) > size:
            break
        kept += letter
    return kept.rstrip(" ")


def letter_at(letter, start):
    """A checkout's folder name that puts letter at byte start of `bash <folder>/scripts/...`."""
    return "a" * (start - len("bash ")) + letter + "bungen"


def check_build_beside_lock(scripts, folder, held, built, own_root=False, remove=False,
                            through=None):
    """The checkout is work/folder; a build of flavor held, started in work as `bash
    folder/scripts/build held` (or `bash through/../folder/scripts/build held`, a folder the
    checkout's path does not hold), holds on in its cmake, in the build root (build/, or with
    own_root one that CORVANA_BUILD names). With remove, the build root is removed then, as `rm -rf
    build` during that build does. A build of flavor built then waits, and says so in one line
    naming the holder, when held is its flavor, and goes on at once otherwise."""
    with tempfile.TemporaryDirectory() as work:
        root, env, calls = make_root(work, scripts, "win32 win64", folder)
        build = os.path.join(root, "build")
        if own_root:
            build = env["CORVANA_BUILD"] = os.path.join(work, "builds")
        argv = ["bash", f"{folder}/scripts/build", held]
        if through is not None:
            os.makedirs(os.path.join(work, through))
            argv[1] = f"{through}/../{argv[1]}"
        command = " ".join(argv)
        holder = subprocess.Popen(argv, cwd=work, env=dict(env, HOLD_BUILD="1"),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        failures = []
        build_run = None
        try:
            if read_line(holder.stdout, LIMIT_S) != "building\n":
                return [f"the build of {held} did not start building within {LIMIT_S} s"]
            lock = held_lock(work)
            if lock is None:
                return [f"the build of {held} holds no lock on a file in {work}"]
            key = lock_key(lock)
            before = read(calls)
            if remove:
                shutil.rmtree(build)
            build_run = subprocess.Popen([os.path.join(root, "scripts", "build"), built],
                                         env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if held == built:
                said = read_line(build_run.stderr, LIMIT_S)
                expected = (f"build: waiting: another command builds {built} in {build}/{built}"
                            f" (pid {holder.pid}: {shown(command)}); this one goes on once that"
                            " build has ended\n")
                if said != expected:
                    failures.append(f"said {said!r} while the lock was held, expected {expected!r}")
                # Once it waits for the lock (as the kernel lists it), it must not have built; a
                # build that does not wait ends instead.
                if not wait_for_waiter(key, build_run):
                    failures.append(f"ended with {build_run.returncode}, or did not wait for the"
                                    f" lock within {LIMIT_S} s, while the lock was held")
                if "cmake" in read(calls)[len(before):]:
                    failures.append(f"built while the lock was held: {read(calls)!r}")
            elif wait_for_waiter(key, build_run):
                failures.append(f"waited for the lock of {held}")
        finally:
            holder.stdin.close()
            holder.stdin = None  # communicate() then only reads
            try:
                holder_out, _ = holder.communicate(timeout=LIMIT_S)
            except subprocess.TimeoutExpired:
                holder.kill()
                holder_out, _ = holder.communicate()
        if holder.returncode != 0:
            failures.append(f"the build of {held} that held the lock ended with"
                            f" {holder.returncode}: {os.fsdecode(holder_out)!r}")
        try:
            out, err = build_run.communicate(timeout=LIMIT_S)
        except subprocess.TimeoutExpired:
            build_run.kill()
            out, err = build_run.communicate()
            failures.append(f"did not end within {LIMIT_S} s of the lock's release")
        err = os.fsdecode(err)
        if build_run.returncode != 0 or err:
            failures.append(f"ended with {build_run.returncode} and said {err!r} after the lock"
                            " was free, expected 0 and nothing more")
        # It configures its folder unless the holder's build has done so and it is still there.
        configure = [(built, TOOLCHAINS[built])] if held != built or remove else []
        ran = read(calls)[len(before):]
        if (configured(ran, build) != configure
                or f"cmake --build {build}/{built}\n" not in ran):
            failures.append(f"ran {ran!r} once free, expected to configure {configure} and build"
                            f" {built}")
        return failures


def check_run_without_result(scripts):
    """An engine that ends with 0 but writes no result file (as one that Wine ended does): the run
    fails and says so, and shows no result."""
    with tempfile.TemporaryDirectory() as work:
        root, env, _ = make_root(work, scripts, "win64")
        env["NO_RESULT"] = "1"
        code, out, err = run([os.path.join(root, "scripts", "run")], env)
        failures = []
        if code in (0, None):
            failures.append(f"ended with {code}")
        if "Result file" in out or "summary:" in out:
            failures.append(f"printed {out!r}, as if the run had a result")
        if "run: the run engine ended without writing its result file " not in err:
            failures.append(f"said {err!r}, not why it failed")
        return failures


def run_folder_command(scripts, parent):
    return ["bash", "-c", f'. {shlex.quote(scripts)}/run-folder.sh && new_run_folder "$1"', "-",
            parent]


def check_folders_at_once(scripts, count):
    """count runs at once in the second of an earlier run, whose folder holds its result."""
    with tempfile.TemporaryDirectory() as work:
        _, env, _ = make_root(work, scripts, "win64")
        parent = os.path.join(work, "run")
        earlier = os.path.join(parent, STAMP)
        os.makedirs(earlier)
        with open(os.path.join(earlier, "rawresults.dat"), "w") as f:
            f.write("the earlier run's result\n")
        command = run_folder_command(scripts, parent)
        # Each says it is ready, then waits for its standard input to end: all start at once.
        waiting = ["bash", "-c", 'echo ready; read -r _ || true; exec "$@"', "-"] + command
        runs = [subprocess.Popen(waiting, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE) for _ in range(count)]
        failures = []
        try:
            for r in runs:
                if read_line(r.stdout, LIMIT_S) != "ready\n":
                    failures.append("a run did not get ready")
            for r in runs:
                r.stdin.close()
                r.stdin = None  # communicate() then only reads
            results = []
            for r in runs:
                out, err = r.communicate(timeout=LIMIT_S)
                results.append((r.returncode, os.fsdecode(out), os.fsdecode(err)))
        finally:
            for r in runs:
                if r.poll() is None:
                    r.kill()
                    r.wait()
        folders = []
        for code, out, err in results:
            if code != 0 or err or not out.endswith("\n"):
                failures.append(f"a run ended with {code}, printed {out!r} and said {err!r}")
            else:
                folders.append(out[:-1])
        expected = {os.path.join(parent, f"{STAMP}_{n:02}") for n in range(2, count + 2)}
        if sorted(folders) != sorted(expected):
            failures.append(f"the runs got {sorted(folders)}, expected each one of"
                            f" {sorted(expected)}")
        for folder in folders:
            if not os.path.isdir(folder) or os.listdir(folder):
                failures.append(f"{folder} is not an empty folder")
        if os.listdir(earlier) != ["rawresults.dat"]:
            failures.append(f"the earlier run's folder changed: {os.listdir(earlier)}")
        return failures


def check_folders_in_order(scripts, locale):
    """Folders made one after another, first in a run folder that is not there yet, each the
    newest in ls; with the real date, the name is the date and time."""
    with tempfile.TemporaryDirectory() as work:
        _, env, _ = make_root(work, scripts, "win64")
        env["LC_ALL"] = locale
        parent = os.path.join(work, "run")
        failures = []
        for n in range(1, 12):
            code, out, err = run(run_folder_command(scripts, parent), env)
            expected = os.path.join(parent, STAMP + (f"_{n:02}" if n > 1 else "")) + "\n"
            if code != 0 or err or out != expected:
                return failures + [f"run {n} ended with {code}, printed {out!r} and said {err!r},"
                                   f" expected 0 and {expected!r}"]
            _, newest, _ = run(["bash", "-c", "ls -d run/*/ | tail -n 1"], env, cwd=work)
            if newest != os.path.relpath(out[:-1], work) + "/\n":
                failures.append(f"after run {n} the newest folder in ls is {newest!r}")
        real = dict(os.environ, LC_ALL=locale)
        code, out, err = run(run_folder_command(scripts, os.path.join(work, "real")), real)
        if code != 0 or not re.fullmatch(re.escape(work) + r"/real/\d{8}-\d{6}\n", out):
            failures.append(f"with the real date it ended with {code}, printed {out!r} and said"
                            f" {err!r}")
        return failures


def main():
    scripts = os.path.abspath(sys.argv[1])
    cases = [("scripts/build refuses " + repr(args),
              lambda a=args: check_build_refuses(scripts, a))
             for args in [["bogus"], ["WIN32"], [""], ["win32", "win64"], ["win64", "extra"]]]
    cases += [(f"scripts/build {' '.join(args) or '(no flavor)'} on a host that runs {host}",
               lambda h=host, a=args, f=flavor: check_build(scripts, h, a, f))
              for host, args, flavor in [("win32 win64", [], "win32"),
                                         ("win32 win64", ["win64"], "win64"),
                                         ("win64", [], "win64"),
                                         ("win64", ["win32"], "win32")]]
    cases += [(f"scripts/run on a host that runs {host}",
               lambda h=host, f=flavor: check_run(scripts, h, f))
              for host, flavor in [("win32 win64", "win32"), ("win64", "win64")]]
    cases += [("scripts/run whose engine writes no result file",
               lambda: check_run_without_result(scripts))]
    # The lock another command holds, and the build started meanwhile: the same flavor waits, even
    # when the build root was removed meanwhile; the other flavor goes on.
    cases += [(f"a {built} build while the lock of {held} is held"
               + (", in a root of its own" if own else "") + (", that root removed" if rm else ""),
               lambda h=held, b=built, o=own, r=rm: check_build_beside_lock(scripts, "root", h, b,
                                                                            o, r))
              for held, built, own, rm in [("win64", "win64", False, False),
                                           ("win64", "win64", False, True),
                                           ("win32", "win32", True, True),
                                           ("win64", "win32", False, False),
                                           ("win32", "win64", True, False)]]
    # The holder's command line holds the checkout's folder name, a letter of it across the cut
    # of the waiting line (byte 80), or just within it; or a byte that is no UTF-8, in a folder
    # the command goes through (a checkout's path that holds one is refused, as Wine cannot use it).
    cases += [(f"a build while another one holds the lock, its command line with {letter!r} at"
               f" byte {start}",
               lambda f=letter_at(letter, start): check_build_beside_lock(scripts, f, "win64",
                                                                         "win64"))
              for letter, start in [("Ü", 78), ("Ü", 79), ("桌", 77), ("桌", 78), ("桌", 79),
                                    ("𝄞", 76), ("𝄞", 77)]]
    cases += [("a build while another one holds the lock, its command line with '\\udcdc' at"
               " byte 70", lambda: check_build_beside_lock(scripts, "root", "win64", "win64",
                                                           through=letter_at("\udcdc", 70)))]
    cases += [("run folders made at once in one second",
               lambda: check_folders_at_once(scripts, 6))]
    cases += [(f"run folders made one after another ({locale})",
               lambda loc=locale: check_folders_in_order(scripts, loc))
              for locale in ["C", "C.UTF-8"]]
    return run_cases("scripts check", cases)


if __name__ == "__main__":
    sys.exit(main())
