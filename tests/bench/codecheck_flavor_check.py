#!/usr/bin/env python3
"""The flavor bench/cpu_codecheck, bench/ram_codecheck and bench/fp_codecheck build and read: each is
copied with scripts/flavors.sh (and the files it sources) into a temporary root, beside stand-ins
for the host's flavors and, on PATH, cmake (which records its calls and makes a build's files), the
two objdumps (which record which one ran) and g++, so that nothing is built or disassembled.
- With no flavor named, each builds and reads only the flavor this host runs: win32 where it runs
  both, win64 where it runs only that (fp_codecheck then reads no win32 program).
- A flavor named is the one built and read; one it does not know ends with exit status 2 and one
  line, before anything is built.
Usage: codecheck_flavor_check.py ROOT"""
import os
import shutil
import subprocess
import sys
import tempfile

# A guard against a hang only: with its stand-ins each script ends within a second.
LIMIT_S = 60
OBJDUMPS = {"win32": "i686-w64-mingw32-objdump", "win64": "x86_64-w64-mingw32-objdump"}


def write_script(path, text):
    with open(path, "w") as f:
        f.write("#!/usr/bin/env bash\n" + text)
    os.chmod(path, 0o755)


def run(source, work, script, host_flavors, args):
    """Runs the script in a root of its own; returns (exit status, standard error, [flavor of each
    configure], [objdump that ran])."""
    root = os.path.join(work, "root")
    stand_ins = os.path.join(work, "path")
    for folder in (os.path.join(root, "bench"), os.path.join(root, "scripts"), stand_ins):
        os.makedirs(folder)
    shutil.copy2(os.path.join(source, "bench", script), os.path.join(root, "bench", script))
    for name in ("flavors.sh", "processes.sh", "folder-names.sh"):
        shutil.copy2(os.path.join(source, "scripts", name), os.path.join(root, "scripts", name))
    write_script(os.path.join(root, "scripts", "host-flavors"), f'echo "{host_flavors}"\n')
    calls = os.path.join(work, "calls.log")
    write_script(os.path.join(stand_ins, "cmake"), f"""
while [ $# -gt 0 ]; do
  case "$1" in
    -B) mkdir -p "$2"; touch "$2/build.ninja"; echo "configure $(basename "$2")" >>{calls} ;;
    --build) mkdir -p "$2/bin" ;;
  esac
  shift
done
""")
    # A listing where each function the scripts look for makes one call and has one SSE move.
    listing = "".join(f"00401000 <{function}(int)>:\n  401000:\tcall   401100 <sqrt>\n"
                      f"  401005:\tmovdqa %xmm0,(%eax)\n\n"
                      for function in ("FloatKernel", "RunCpuUnit", "RunWorkload",
                                       "ReadBlocksSse2", "WriteBlocksSse2", "CopyBlocksSse2",
                                       "ChaseChain", "CountEmptyLoop"))
    for objdump in OBJDUMPS.values():
        write_script(os.path.join(stand_ins, objdump),
                     f'echo "{objdump}" >>{calls}\nprintf "%s" "{listing}"\n')
    write_script(os.path.join(stand_ins, "g++"),
                 'printf "#!/bin/sh\\necho x87 figures\\n" >"$3"; chmod +x "$3"\n')
    env = {k: v for k, v in os.environ.items() if k != "CORVANA_BUILD"}
    env["PATH"] = stand_ins + os.pathsep + env["PATH"]
    try:
        done = subprocess.run(["bash", os.path.join(root, "bench", script)] + args, env=env,
                              capture_output=True, text=True, timeout=LIMIT_S)
    except subprocess.TimeoutExpired:
        return None, f"did not end within {LIMIT_S} s", [], []
    recorded = open(calls).read().split("\n") if os.path.exists(calls) else []
    configured = [line.split()[1] for line in recorded if line.startswith("configure ")]
    objdumps = [line for line in recorded if line in OBJDUMPS.values()]
    return done.returncode, done.stderr, configured, objdumps


# (host's flavors, arguments, flavor expected to be built and read, or None where the script is
#  to refuse)
CASES = [
    ("win32 win64", [], "win32"),
    ("win64", [], "win64"),
    ("win32 win64", ["win64"], "win64"),
    ("win64", ["win32"], "win32"),
    ("win32 win64", ["win16"], None),
]


def check(source, script, host_flavors, args, flavor):
    with tempfile.TemporaryDirectory() as work:
        code, err, configured, objdumps = run(source, work, script, host_flavors, args)
    if flavor is None:
        expected = f"{script}: unknown flavor '{' '.join(args)}': give win32, win64 or nothing\n"
        if code != 2 or err != expected or configured:
            return [f"ended with {code}, said {err!r} and configured {configured}, expected 2,"
                    f" {expected!r} and nothing"]
        return []
    failures = []
    if code != 0:
        failures.append(f"ended with {code}: {err}")
    # fp_codecheck reads the win32 programs only; the win64 ones have no x87 precision to show.
    if script == "fp_codecheck" and flavor == "win64":
        expected_configured, expected_objdumps = [], []
    else:
        expected_configured = [flavor]
        expected_objdumps = [OBJDUMPS[flavor]] * (3 if script == "fp_codecheck" else 1)
    if configured != expected_configured or objdumps != expected_objdumps:
        failures.append(f"built {configured} and ran {objdumps}, expected {expected_configured}"
                        f" and {expected_objdumps}")
    return failures


def main(argv):
    failed = total = 0
    for script in ("cpu_codecheck", "ram_codecheck", "fp_codecheck"):
        for host_flavors, args, flavor in CASES:
            total += 1
            failures = check(argv[1], script, host_flavors, args, flavor)
            if failures:
                failed += 1
                print(f"FAIL: {' '.join([script] + args)} on a host running {host_flavors}:\n  "
                      + "\n  ".join(failures))
    print(f"{total - failed} of {total} codecheck flavor cases pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
