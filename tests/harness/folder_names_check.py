#!/usr/bin/env python3
"""A checkout's folder name is data, never code:
- The build's custom commands (the graphics test's effect file and media, target zorta_media),
  configured and built with the real CMake, ninja and toolchain from a link to the source tree in
  a folder whose name holds blanks, quotes, $HOME, $( , backquotes and parentheses with commands
  that would leave a marker file, and letters of two to four bytes: the outputs are made where
  they belong, and no marker appears.
- Which folder names scripts/build, scripts/run, scripts/test, bench/full_run and the display
  fixture of a plain ctest refuse (copied into a root under the name, beside stand-ins for the
  set-up, cmake, the display and wine-run): a refused one ends with exit status 2 and one line
  that names the tool (CMake, ninja, Wine), before the set-up or cmake runs; one that is taken
  builds, and runs nothing it holds. The locale counts: Wine reads file names in its character
  set. A link of a plain name to such a folder is refused too.
Usage: folder_names_check.py SOURCE_ROOT TOOLCHAIN_FILE CMAKE"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from check_cases import run_cases  # noqa: E402

# A guard against a hang only: the scripts end within a second with their stand-ins; configuring
# and building the media takes seconds, a minute or two on a busy host.
SCRIPT_LIMIT_S = 60
BUILD_LIMIT_S = 240
MEDIA = ["ZORTA.fx", "Scanner/ScannerRoom.sdkmesh", "Scanner/ScannerMonitors.sdkmesh",
         "Scanner/ScannerArm.sdkmesh", "misc/ReflectSphere.sdkmesh", "Scanner/room_wall.dds",
         "Scanner/room_floor.dds", "Scanner/monitor_case.dds", "Scanner/monitor_screen.dds",
         "Scanner/arm_metal.dds", "misc/reflect_sphere.dds"]
MARKER = "name-ran-as-code"
# Folder names the build must take as they are; each would run a command that leaves MARKER, or
# break a path, if a shell read it as code.
BUILD_NAMES = [
    f"O'Brien's $HOME `touch {MARKER}-1` $(touch {MARKER}-2) Ü桌𝄞",
    f"cost $5 & 100% it's $( [x] $(a1) $ENV {{w}} !~ @v ,u ^ :c =d `touch {MARKER}-3`",
    # A shell reads the blank in a quoted "touch marker" as part of the command's name: a command
    # of one word (on PATH while the build runs) leaves its marker then too.
    f"no dollar `leave-a-mark` Ü",
]


def markers(folder):
    return [os.path.join(d, n) for d, _, names in os.walk(folder) for n in names
            if n.startswith(MARKER)]


def check_media_build(source, toolchain, cmake, name):
    failures = []
    with tempfile.TemporaryDirectory() as work, tempfile.TemporaryDirectory() as commands:
        write_script(os.path.join(commands, "leave-a-mark"),
                     f"touch {shlex.quote(os.path.join(work, MARKER + '-of-leave-a-mark'))}\n")
        env = dict(os.environ, PATH=commands + os.pathsep + os.environ["PATH"])
        hostile = os.path.join(work, name)
        os.makedirs(hostile)
        checkout = os.path.join(hostile, "checkout")
        os.symlink(source, checkout)
        build = os.path.join(hostile, "build")
        steps = [[cmake, "-S", checkout, "-B", build, "-G", "Ninja",
                  "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(checkout, "cmake", toolchain)],
                 [cmake, "--build", build, "--target", "zorta_media"]]
        for step in steps:
            try:
                done = subprocess.run(step, cwd=work, env=env, capture_output=True, text=True,
                                      errors="replace", timeout=BUILD_LIMIT_S)
            except subprocess.TimeoutExpired:
                failures.append(f"{shlex.join(step[:2])} did not end within {BUILD_LIMIT_S} s")
                break
            if done.returncode != 0:
                failures.append(f"{shlex.join(step[:2])} ended with {done.returncode}:"
                                f" {(done.stdout + done.stderr)[-3000:]}")
                break
        else:
            missing = [m for m in MEDIA if not os.path.isfile(os.path.join(build, "bin", m))]
            if missing:
                failures.append(f"the build made no {missing} in {build}/bin")
            with open(os.path.join(source, "gputest", "ZORTA.fx"), "rb") as f:
                expected = f.read()
            fx = os.path.join(build, "bin", "ZORTA.fx")
            if os.path.isfile(fx) and open(fx, "rb").read() != expected:
                failures.append("bin/ZORTA.fx is not the source's effect file")
        # Also where the build failed: a command it ran may have run first.
        found = markers(work) + markers(os.getcwd())
        if found:
            failures.append(f"the folder name ran as code: {found}")
    return failures


def write_script(path, text):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + text)
    os.chmod(path, 0o755)


def make_root(work, source, folder):
    """The user's scripts in root work/folder/root beside stand-ins that record what ran;
    returns (root, env, calls)."""
    root = os.path.join(work, folder, "root")
    stand_ins = os.path.join(work, "path")
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(os.path.join(root, "bench"))
    os.makedirs(stand_ins)
    for name in ["build", "run", "test", "display-fixture", "flavors.sh", "processes.sh",
                 "folder-names.sh", "run-folder.sh"]:
        shutil.copy2(os.path.join(source, "scripts", name), os.path.join(root, "scripts", name))
    shutil.copy2(os.path.join(source, "bench", "full_run"), os.path.join(root, "bench"))
    calls = os.path.join(work, "calls.log")
    record = f'echo "$(basename "$0")" >>{shlex.quote(calls)}\n'
    here = os.path.join(root, "scripts")
    write_script(os.path.join(here, "setup"), record)
    write_script(os.path.join(here, "host-flavors"), 'echo "win64"\n')
    write_script(os.path.join(here, "wine-run"), record)
    write_script(os.path.join(stand_ins, "cmake"), record)
    with open(os.path.join(here, "display.sh"), "w") as f:
        f.write("ensure_display() { :; }\nstart_own_display() { :; }\nstop_own_display() { :; }\n")
    env = {k: v for k, v in os.environ.items() if k not in ("CORVANA_BUILD", "LANGUAGE")}
    env["PATH"] = stand_ins + os.pathsep + env["PATH"]
    return root, env, calls


def run_script(root, script, env):
    try:
        done = subprocess.run([os.path.join(root, script)], env=env, capture_output=True,
                              timeout=SCRIPT_LIMIT_S)
    except subprocess.TimeoutExpired:
        return None, "", f"did not end within {SCRIPT_LIMIT_S} s"
    return done.returncode, os.fsdecode(done.stdout), os.fsdecode(done.stderr)


def check_refused(source, folder, locale, tool, scripts=("scripts/build",), build_root=None,
                  link=False):
    """Each script in a root under folder (or with CORVANA_BUILD set to a folder of that name;
    with link, run through a link of a plain name to that folder, as Wine's working folder still
    shows the real one) refuses at once in one line that names tool."""
    failures = []
    for script in scripts:
        with tempfile.TemporaryDirectory() as work:
            root, env, calls = make_root(work, source, "root" if build_root else folder)
            if link:
                os.symlink(os.path.join(work, folder), os.path.join(work, "plain"))
                root = os.path.join(work, "plain", "root")
            env["LC_ALL"] = locale
            if build_root:
                env["CORVANA_BUILD"] = os.path.join(work, folder, "build")
            code, out, err = run_script(root, script, env)
            name = os.path.basename(script)
            where = "the build root " if build_root else "the checkout's folder "
            lines = err.splitlines()
            if (code != 2 or len(lines) != 1
                    or not lines[0].startswith(f"{name}: cannot build or run in {where}")
                    or tool not in lines[0]):
                failures.append(f"{script} ended with {code} and said {err!r} (and {out!r}),"
                                f" expected 2 and one line naming {tool}")
            if os.path.exists(calls):
                failures.append(f"{script} went on: {open(calls).read()!r} ran")
            if markers(work):
                failures.append(f"{script}: the folder name ran as code: {markers(work)}")
    return failures


def check_taken(source, folder, locale):
    with tempfile.TemporaryDirectory() as work:
        root, env, calls = make_root(work, source, folder)
        env["LC_ALL"] = locale
        code, out, err = run_script(root, "scripts/build", env)
        failures = []
        ran = open(calls).read().split() if os.path.exists(calls) else []
        if code != 0 or "cannot build or run" in err or ran != ["setup", "cmake", "cmake"]:
            failures.append(f"scripts/build ended with {code}, said {err!r} and ran {ran},"
                            " expected 0, set-up, configure and build")
        if markers(work):
            failures.append(f"the folder name ran as code: {markers(work)}")
        return failures


# (folder name, locale, the tool the refusal names, or None where the name is taken)
NAME_CASES = [
    (f"O'Brien's $HOME `touch {MARKER}` $(touch {MARKER}) Ü桌𝄞", "C.UTF-8", None),
    ("100% & !x ~y (z) {w} @v ,u ^ :c =d $ENV $} $( $(a1) [x] ]x[", "C.UTF-8", None),
    ("tab-free é in the C locale", "C", None),
    ('a"b', "C.UTF-8", "CMake"),
    ("a\\b", "C.UTF-8", "CMake"),
    ("a;b", "C.UTF-8", "CMake"),
    ("a#b", "C.UTF-8", "CMake"),
    ("a<b", "C.UTF-8", "CMake"),
    ("a>b", "C.UTF-8", "CMake"),
    ("a${HOME}b", "C.UTF-8", "CMake"),
    ("a$ENV{HOME}b", "C.UTF-8", "CMake"),
    ("a[b", "C.UTF-8", "CMake"),
    ("[x]]", "C.UTF-8", "CMake"),
    ("a$(HOME)b", "C.UTF-8", "CMake"),
    ("a$()b", "C.UTF-8", "CMake"),
    ("a|b", "C.UTF-8", "ninja"),
    ("a\nb", "C.UTF-8", "ninja"),
    ("a\rb", "C.UTF-8", "ninja"),
    ("a?b", "C.UTF-8", "Wine"),
    ("a*b", "C.UTF-8", "Wine"),
    ("a\tb", "C.UTF-8", "Wine"),
    ("a\x01b", "C.UTF-8", "Wine"),
    ("ends with a dot.", "C.UTF-8", "Wine"),
    ("ends with a blank ", "C.UTF-8", "Wine"),
    ("a\udcffb", "C.UTF-8", "Wine"),  # the byte 0xff: no UTF-8
    ("a\udcc3b", "C.UTF-8", "Wine"),  # the first byte of a letter, cut short
    ("Ü in the C locale", "C", "Wine"),  # 0xc3 0x9c: a control character in Wine's reading
]


def main():
    source, toolchain_file, cmake = sys.argv[1:4]
    source = os.path.abspath(source)
    toolchain = os.path.basename(toolchain_file)
    cases = []
    for name, locale, tool in NAME_CASES:
        if tool is None:
            cases.append((f"the folder name {name!r} is taken ({locale})",
                          lambda n=name, l=locale: check_taken(source, n, l)))
        else:
            cases.append((f"the folder name {name!r} is refused for {tool} ({locale})",
                          lambda n=name, l=locale, t=tool: check_refused(source, n, l, t)))
    cases.append(("every user's script refuses such a checkout before it starts",
                  lambda: check_refused(source, "a?b", "C.UTF-8", "Wine",
                                        ("scripts/run", "scripts/test", "bench/full_run",
                                         "scripts/display-fixture"))))
    cases.append(("a checkout reached through a link of a plain name to such a folder is refused",
                  lambda: check_refused(source, "a*b", "C.UTF-8", "Wine", link=True)))
    cases.append(("a build root (CORVANA_BUILD) of such a name is refused",
                  lambda: check_refused(source, "a|b", "C.UTF-8", "ninja", build_root=True)))
    cases += [(f"the custom commands under {name!r}",
               lambda n=name: check_media_build(source, toolchain, cmake, n))
              for name in BUILD_NAMES]
    return run_cases("folder names check", cases)


if __name__ == "__main__":
    sys.exit(main())
