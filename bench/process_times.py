#!/usr/bin/env python3
"""The helper of bench/full_run: runs a command in the current folder (the run folder) and times,
from /proc, the life of every Windows program of its run whose name is listed, and splits the run
engine's own processor time by phase.

Usage: process_times.py ENGINE.exe CHILD.exe... -- COMMAND...
       process_times.py --self-test   (the verdict, the printed spans and the phase split on given
                                       numbers; no run)
Wine runs each Windows program as a Linux process whose command line is the program's path, so a
child is counted from its start time in /proc/PID/stat (clock ticks since boot) to the first poll
that finds it gone or a zombie, and the engine, which keeps the command's process id, from the
first poll that finds it under its name to the command's end.
The engine's processor time is its process's utime + stime (every thread of it, Wine's own threads
and the COM objects it loads included; not its children's), sampled at every poll, so that the
time of a stretch is the difference of the samples around it. The stretches are marked by the
children's lives and by the engine's output lines, timed as they arrive.
Only the run's own children count: the processes whose working folder is the run folder. Wine
gives each Windows process the Unix form of its current folder as its working folder, and the
engine starts its children in its own, so that programs of the same names run by another run in
another folder (a test suite, another bench) are left out.
A child that the run's output shows ran (its own console line, or the engine's about it) but that
no poll found, one shorter than the polls' gaps on a busy host, is named, with where its time went.
Ends with status 1, saying why, when the engine ends with a status that is not 0 or the run writes
no result file.
"""
import bisect
import os
import stat
import subprocess
import sys
import threading
import time

POLL_SECONDS = 0.005
# Each child's fixed measuring windows in normal mode (warm-up and window per round):
# cpubench/cpu_benchmark.cpp (5 thread counts, 3 workloads, 350 + 650 ms),
# rambench/throughput_benchmark.cpp (3 thread counts, 3 modes, 450 + 450 ms),
# gputest (four seconds of scene).
FIXED_WINDOWS = {"CVNCPUBench.exe": 15.0, "CVNRAMBench.exe": 8.1, "ZORTA.exe": 4.0}
# While a child runs the engine only supervises it (reads its pipe, waits for its end): its own
# processor time then may be at most this share of the time children run.
SUPERVISION_LIMIT_PERCENT = 2
# The engine's output lines that mark its phases.
SYSINFO_LINE = "INFO: Checking OS support"
COMPLETED_LINE = "INFO: Completed all benchmarks"
# The console line that each run of a child writes, or that the engine writes about it: its own
# line where it has one (the CPU and RAM children's first, the statistics child's last), the
# engine's score line for a graphics test, which writes nothing to the console. The drive
# benchmark has no console line.
CHILD_LINES = {"CVNCPUBench.exe": "INFO: Launching CPU benchmark suite",
               "CVNRAMBench.exe": "INFO: Launching RAM benchmark suite",
               "CVNGPUStats.exe": "INFO: Completed GPUStats ",
               "MELDRA.exe": "INFO: GPU score on Tarvel = ",
               "TOSK.exe": "INFO: GPU score on Tosk = ",
               "LUNE.exe": "INFO: GPU score on Belmot = ",
               "BRISQ.exe": "INFO: GPU score on Yskar = ",
               "KORAV.exe": "INFO: GPU score on Orvanth = ",
               "ZORTA.exe": "INFO: GPU score on Pellun = "}
# The file that a run that completes writes in its folder.
RESULT_FILE = "rawresults.dat"
TICKS = os.sysconf("SC_CLK_TCK")
# What a stretch's ends and its processor time are known to: a child's start is a clock tick, its
# end and the processor time are read at a poll, and the processor time counts in clock ticks.
STRETCH_RESOLUTION = 1 / TICKS + POLL_SECONDS


def verdict(own, span, limit_percent, resolution):
    """The verdict on own seconds of processor time in a span of seconds: the share, judged as
    shown (a share printed as 2.00 is within a limit of 2), or "not judged: ..." with the reason
    where the span is empty or negative, or too short for the processor time's resolution (its
    uncertainty in seconds) to tell a share at the limit from none."""
    if span < 0:
        return f"not judged: the span is negative ({span:.2f} s)"
    if span == 0:
        return "not judged: the span is empty"
    if resolution > span * limit_percent / 100 / 2:
        return (f"not judged: the span ({span:.2f} s) is too short for the processor time's"
                f" resolution ({resolution:.2f} s)")
    share = round(100 * own / span, 2)
    judged = "within the limit" if share <= limit_percent else "OVER the limit"
    return f"{share:.2f} % of it (limit {limit_percent} %): {judged}"


def now() -> float:
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def program_name(pid: str) -> str:
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            first = f.read().split(b"\0")[0].decode("utf-8", "replace")
    except OSError:
        return ""
    return first.replace("\\", "/").rsplit("/", 1)[-1]


def working_folder(pid: str) -> str:
    try:
        return os.readlink(f"/proc/{pid}/cwd")
    except OSError:
        return ""


def stat_fields(pid: str):
    """(state, start in seconds since boot, processor time in seconds), or None when the process
    is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            rest = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return rest[0], int(rest[19]) / TICKS, (int(rest[11]) + int(rest[12])) / TICKS


def spans_of(lives):
    """The stretches in which at least one child runs, from [name, start, end] lives."""
    merged = []
    for _, begin, end in sorted(lives, key=lambda life: life[1]):
        if merged and begin <= merged[-1][1]:
            merged[-1][1] = max(merged[-1][1], end)
        else:
            merged.append([begin, end])
    return merged


PHASES = ["Wine start-up to \"" + SYSINFO_LINE + "\"", "system information, to the first child",
          "children running (supervision)", "between children",
          "after the last child, to \"" + COMPLETED_LINE + "\"",
          "result document and file, to the engine's end"]


def line_at(lines, start):
    """The moment of the first (moment, text) line that starts with start, or None."""
    return next((at for at, text in lines if text.startswith(start)), None)


def phase_stretches(engine_start, engine_end, children, lines):
    """The run cut into stretches, [(begin, end, phase)], from the engine's start and end, its
    children's lives [name, start, end] and its output lines (moment, text): cut at the engine's
    start and end, the phase lines and the children's starts and ends, each stretch between two
    cuts going to one phase."""
    running = spans_of(children)
    sysinfo_at = line_at(lines, SYSINFO_LINE) or engine_start
    first_child = running[0][0] if running else None
    completed_at = line_at(lines, COMPLETED_LINE)
    cuts = sorted({engine_start, engine_end, sysinfo_at, completed_at or engine_end}
                  | {at for span in running for at in span})
    stretches = []
    for begin, end in zip(cuts, cuts[1:]):
        if end <= engine_start or begin >= engine_end:
            continue
        if any(b <= begin and end <= e for b, e in running):
            phase = PHASES[2]
        elif begin < sysinfo_at:
            phase = PHASES[0]
        elif completed_at is not None and begin >= completed_at:
            phase = PHASES[5]
        elif first_child is None or begin < first_child:
            phase = PHASES[1]
        elif begin >= running[-1][1]:
            phase = PHASES[4]
        else:
            phase = PHASES[3]
        stretches.append((begin, end, phase))
    return stretches


def split_phases(samples, children, lines):
    """The engine's time by phase, {phase: [wall s, processor time s, stretches]}, from its samples
    (moment, processor time so far), its children's lives [name, start, end] and its output lines
    (moment, text). The run is cut at the engine's first and last samples (phase_stretches); the
    processor time of a stretch is the difference of the samples at or before its two ends. A
    phase with no stretch is left out."""
    moments = [moment for moment, _ in samples]

    def cpu_at(moment):
        return samples[max(0, bisect.bisect_right(moments, moment) - 1)][1]

    phases = {}
    for begin, end, phase in phase_stretches(moments[0], moments[-1], children, lines):
        entry = phases.setdefault(phase, [0.0, 0.0, 0])
        entry[0] += end - begin
        entry[1] += cpu_at(end) - cpu_at(begin)
        entry[2] += 1
    return phases


def alone_stretches(children, engine_start, engine_end):
    """The stretches of the run with no child running, as printed: [(from what, to what, begin,
    end)], from the engine's start to the first child's start, from each child's end to the next
    one's start, and from the last child's end to the engine's end."""
    marks = [("start", engine_start)] + [m for name, begin, end in children
                                         for m in ((f"{name} starts", begin), (f"{name} ends", end))]
    marks.append(("end", engine_end))
    return [(what, next_what, at, next_at)
            for (what, at), (next_what, next_at) in zip(marks[0::2], marks[1::2])]


def unseen_runs(lines, children):
    """The runs of children that the output lines (moment, text) show but that no life [name,
    start, end] found: [(name, moment, text)] in the order of the lines. A child's line is written
    after its start, and the runs of one child follow each other, so that a line goes with the
    latest run of its child started before it; a line with no such run, or whose run has a line
    already, is a run no poll saw."""
    unseen = []
    for name, start_of_line in CHILD_LINES.items():
        starts = sorted(begin for life_name, begin, _ in children if life_name == name)
        taken = set()
        for at, text in lines:
            if not text.startswith(start_of_line):
                continue
            run = bisect.bisect_right(starts, at) - 1
            if run >= 0 and run not in taken:
                taken.add(run)
            else:
                unseen.append((name, at, text))
    return sorted(unseen, key=lambda run: run[1])


def where_counted(moment, children, lines, engine_start, engine_end):
    """Where the time of a run no poll saw went, from the moment of its line: the printed stretch
    with no child running that holds that moment ("engine alone from ... to ..."), or, where a
    found child ran then, "the children's time", and the engine's phase at that moment. A line
    that arrives after the engine's end (timed on arrival) counts at the end."""
    moment = min(max(moment, engine_start), engine_end)
    stretch = next((f"engine alone from {what} to {next_what}"
                    for what, next_what, begin, end in alone_stretches(children, engine_start,
                                                                       engine_end)
                    if begin <= moment <= end and not any(b < moment < e
                                                          for b, e in spans_of(children))),
                   "the children's time")
    phase = next((phase for begin, end, phase in phase_stretches(engine_start, engine_end,
                                                                  children, lines)
                  if begin <= moment <= end), "none")
    return stretch, phase


def run_failures(exit_code, result_written):
    """Why the run failed, [reason], from the command's exit code (as subprocess gives it, negative
    for a signal) and whether the run wrote its result file: empty where it did not fail. Under
    Wine a status of 0 does not say that the engine ran to its end (a program whose server was
    ended ends with 0), so both are needed."""
    failures = []
    if exit_code > 0:
        failures.append(f"the engine ended with exit status {exit_code}")
    elif exit_code < 0:
        failures.append(f"the engine was ended by signal {-exit_code}")
    if not result_written:
        failures.append(f"the run wrote no result file ({RESULT_FILE})")
    return failures


def span_text(span, resolution):
    """A span of wall time as printed: a figure, or, where it is shorter than the resolution of its
    two ends (negative ones included), "too short to time"."""
    if span < resolution:
        return f"too short to time (under {resolution * 1000:.0f} ms)"
    return f"{span:.2f} s"


def phase_text(wall, cpu, resolution):
    """A phase's processor time in its wall time as printed. Each of its stretches has its ends
    and its processor time known to within a resolution (one tick of the processor time and one
    poll): a phase shorter than that is too short to time, and processor time over the wall time
    by no more than that is measuring error, printed as the wall time with the measured figure
    beside it. More than that is real: the engine's threads ran at once."""
    if wall < resolution:
        return f"too short to time (under {resolution * 1000:.0f} ms)"
    if cpu <= wall:
        return f"{cpu:6.2f} s in {wall:7.2f} s"
    if cpu - wall <= resolution:
        return (f"{wall:6.2f} s in {wall:7.2f} s (measured {cpu:.2f} s: over the wall time by no"
                f" more than the resolution, {resolution * 1000:.0f} ms)")
    return (f"{cpu:6.2f} s in {wall:7.2f} s (more than the wall time: several of its threads at"
            " once)")


def self_test():
    failed = []
    # (own s, span s, resolution s, expected start of the verdict)
    verdicts = [
        (0.05, 30.0, 0.04, "0.17 % of it (limit 2 %): within the limit"),
        (0.60, 30.0, 0.04, "2.00 % of it (limit 2 %): within the limit"),
        (0.90, 30.0, 0.04, "3.00 % of it (limit 2 %): OVER the limit"),
        (0.05, -2.5, 0.04, "not judged: the span is negative"),
        (0.05, 0.0, 0.04, "not judged: the span is empty"),
        (0.00, 0.0, 0.00, "not judged: the span is empty"),
        (0.01, 0.2, 0.04, "not judged: the span (0.20 s) is too short"),
    ]
    for own, span, resolution, expected in verdicts:
        got = verdict(own, span, SUPERVISION_LIMIT_PERCENT, resolution)
        if not got.startswith(expected):
            failed.append(f"verdict({own}, {span}, resolution {resolution}): {got!r},"
                          f" expected {expected!r}...")

    # (what it shows, span or (wall, processor time), resolution s, expected text)
    texts = [
        ("a span below zero", -0.01, 0.015, "too short to time (under 15 ms)"),
        ("an empty span", 0.0, 0.015, "too short to time (under 15 ms)"),
        ("a span under the resolution", 0.01, 0.015, "too short to time (under 15 ms)"),
        ("a span over the resolution", 0.02, 0.015, "0.02 s"),
        ("a long span", 2.5, 0.015, "2.50 s"),
        ("a phase under the resolution", (0.004, 0.01), 0.015, "too short to time (under 15 ms)"),
        ("a phase", (10.0, 0.5), 0.015, "  0.50 s in   10.00 s"),
        ("processor time over the wall time by no more than the resolution", (0.02, 0.03), 0.015,
         "  0.02 s in    0.02 s (measured 0.03 s: over the wall time by no more than the"
         " resolution, 15 ms)"),
        ("processor time over the wall time by more", (1.0, 1.5), 0.015,
         "  1.50 s in    1.00 s (more than the wall time: several of its threads at once)"),
    ]
    for what, figures, resolution, expected in texts:
        got = (phase_text(*figures, resolution) if isinstance(figures, tuple)
               else span_text(figures, resolution))
        if got != expected:
            failed.append(f"{what}: {got!r}, expected {expected!r}")

    # The engine's processor time grows at a rate of its own in each stretch, (until s, rate), and
    # is sampled every half second from 0 to 40 s; the phase lines and the children's lives fall
    # on samples, so that each phase's figures are exact.
    rates = [(2, 0.5), (5, 0.8), (15, 0.01), (16, 0.1), (24, 0.01), (26, 0.1), (30, 0.01),
             (33, 0.2), (40, 0.3)]
    samples = [(0.0, 0.0)]
    for t in (i / 2 for i in range(80)):
        samples.append((t + 0.5, samples[-1][1] + 0.5 * next(r for u, r in rates if t < u)))
    lines = [(1.0, "B: INFO: Launching"), (2.0, SYSINFO_LINE + " ..."), (33.0, COMPLETED_LINE)]
    typical = [["CVNCPUBench.exe", 5, 15], ["CVNRAMBench.exe", 16, 24], ["ZORTA.exe", 26, 30]]
    # (what it shows, children's lives, output lines, {phase index: (wall, processor time,
    #  stretches)})
    splits = [
        ("a typical run", typical, lines,
         {0: (2, 1.0, 1), 1: (3, 2.4, 1), 2: (22, 0.22, 3), 3: (3, 0.3, 2), 4: (3, 0.6, 1),
          5: (7, 2.1, 1)}),
        ("children back to back", [typical[0], ["CVNRAMBench.exe", 15, 24], typical[2]], lines,
         {0: (2, 1.0, 1), 1: (3, 2.4, 1), 2: (23, 0.32, 2), 3: (2, 0.2, 1), 4: (3, 0.6, 1),
          5: (7, 2.1, 1)}),
        ("a negative gap: lives that overlap are one stretch",
         [["CVNCPUBench.exe", 5, 15.5], ["CVNRAMBench.exe", 15, 24], typical[2]], lines,
         {0: (2, 1.0, 1), 1: (3, 2.4, 1), 2: (23, 0.32, 2), 3: (2, 0.2, 1), 4: (3, 0.6, 1),
          5: (7, 2.1, 1)}),
        ("an empty life: no stretch of its own", [typical[0], typical[1], ["ZORTA.exe", 26, 26]],
         lines,
         {0: (2, 1.0, 1), 1: (3, 2.4, 1), 2: (18, 0.18, 2), 3: (3, 0.3, 2), 4: (7, 0.64, 1),
          5: (7, 2.1, 1)}),
        ("no child, the system information line at the start, no completion line", [],
         [(0.0, SYSINFO_LINE)], {1: (40, 6.62, 1)}),
        ("the completion line after the engine's end", typical,
         lines[:2] + [(40.5, COMPLETED_LINE)],
         {0: (2, 1.0, 1), 1: (3, 2.4, 1), 2: (22, 0.22, 3), 3: (3, 0.3, 2), 4: (10, 2.7, 1)}),
    ]
    for what, children, output, expected in splits:
        got = split_phases(samples, children, output)
        want = {PHASES[i]: figures for i, figures in expected.items()}
        if (got.keys() != want.keys()
                or any(abs(got[p][0] - w) > 1e-9 or abs(got[p][1] - c) > 1e-9 or got[p][2] != n
                       for p, (w, c, n) in want.items())):
            failed.append(f"phases of {what}: {got}, expected {want}")

    # Runs that the output shows and no life found: the typical run's lines, one per child run.
    cpu, ram = ((5.5, CHILD_LINES["CVNCPUBench.exe"]), (16.5, CHILD_LINES["CVNRAMBench.exe"]))
    stats = "INFO: Completed GPUStats successfully"
    pellun = "INFO: GPU score on Pellun = 12.5 FPS"
    stats_life = ["CVNGPUStats.exe", 24.5, 24.64]
    # (what it shows, children's lives, output lines, expected [(name, moment)])
    unseens = [
        ("every run seen", typical + [stats_life], [cpu, ram, (24.6, stats), (30.2, pellun)], []),
        ("a statistics child that no poll saw", typical, [cpu, ram, (25.0, stats), (30.2, pellun)],
         [("CVNGPUStats.exe", 25.0)]),
        ("one that completed with warnings", typical,
         [cpu, ram, (25.0, "INFO: Completed GPUStats with warnings")], [("CVNGPUStats.exe", 25.0)]),
        ("the first of two runs of a child not seen", [["ZORTA.exe", 31, 35]],
         [(30.2, pellun), (35.1, pellun)], [("ZORTA.exe", 30.2)]),
        ("the second of two runs of a child not seen", [typical[2]],
         [(30.2, pellun), (35.1, pellun)], [("ZORTA.exe", 35.1)]),
        ("lines before a child starts, of other programs and of a start that failed: no run", [],
         [(4.0, "INFO: Starting CPU tests"), (16.0, "INFO: Starting RAM tests"),
          (25.0, "INFO: Completed GPU benchmarks"), (25.1, "ERROR: CreateProcess failed"),
          (25.2, "ERROR: Tarvel GPU benchmark failed, aborting further tests on this GPU"),
          (25.3, "INFO: GPU score on Tarvelx = 1 FPS")], []),
    ]
    for what, children, output, expected in unseens:
        got = [(name, at) for name, at, _ in unseen_runs(output, children)]
        if got != expected:
            failed.append(f"runs not seen, {what}: {got}, expected {expected}")

    # (what it shows, the moment of a run's line, expected (stretch, phase index)), in the typical
    # run from 0 to 40 s.
    wheres = [
        ("between two children", 25.0,
         ("engine alone from CVNRAMBench.exe ends to ZORTA.exe starts", 3)),
        ("before the first child", 4.0, ("engine alone from start to CVNCPUBench.exe starts", 1)),
        ("after the last child", 31.0, ("engine alone from ZORTA.exe ends to end", 4)),
        ("while a found child runs", 20.0, ("the children's time", 2)),
        ("a line after the engine's end", 40.5, ("engine alone from ZORTA.exe ends to end", 5)),
    ]
    for what, moment, (stretch, phase) in wheres:
        got = where_counted(moment, typical, lines, 0.0, 40.0)
        if got != (stretch, PHASES[phase]):
            failed.append(f"where a run not seen counts, {what}: {got},"
                          f" expected {(stretch, PHASES[phase])}")

    # (what it shows, exit code, result file written, expected reasons)
    no_file = f"the run wrote no result file ({RESULT_FILE})"
    runs = [
        ("a run that completes", 0, True, []),
        ("an exit status that is not 0", 3, True, ["the engine ended with exit status 3"]),
        ("no result file with exit status 0", 0, False, [no_file]),
        ("a signal", -9, True, ["the engine was ended by signal 9"]),
        ("both", 1, False, ["the engine ended with exit status 1", no_file]),
    ]
    for what, code, written, expected in runs:
        got = run_failures(code, written)
        if got != expected:
            failed.append(f"failures of {what}: {got}, expected {expected}")

    for failure in failed:
        print(f"FAIL: {failure}")
    total = (len(verdicts) + len(texts) + len(splits) + len(unseens) + len(wheres)
             + len(runs))
    print(f"{total - len(failed)} of {total} verdict, text, phase split, unseen run and run"
          f" failure cases pass")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    split = argv.index("--")
    engine, names = argv[1], set(argv[1:split])
    command = argv[split + 1:]
    run_folder = os.path.realpath(os.getcwd())

    began = now()
    began_wall = time.time()
    process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    # The command execs its way into the engine, so the engine keeps the command's process id.
    own = str(process.pid)
    lines = []  # (arrival, text) of the command's output lines

    def read_output():
        with open("run-output.txt", "wb") as log:
            for line in process.stdout:
                lines.append((now(), line.decode("utf-8", "replace").rstrip("\r\n")))
                log.write(line)
                log.flush()

    reader = threading.Thread(target=read_output)
    reader.start()
    samples = []  # (moment, the engine's processor time), while it runs under its name
    lives = {}  # (child pid, start) -> [name, start, end]
    # The processes looked at for good: pid -> the inode of its /proc folder then. Pids wrap
    # (/proc/sys/kernel/pid_max, 32768 on many hosts), within a run on a busy host: a pid taken
    # again by a new process, a child of the run among them, comes with a new inode, so that it is
    # looked at again.
    settled = {}
    while True:
        moment = now()
        if program_name(own) == engine:
            fields = stat_fields(own)
            if fields is not None and fields[0] not in "ZX":
                samples.append((moment, fields[2]))
        for entry in os.scandir("/proc"):
            pid = entry.name
            if not pid.isdigit() or pid == own:
                continue
            try:
                inode = entry.inode()
            except OSError:
                continue
            if settled.get(pid) == inode:
                continue
            fields = stat_fields(pid)
            if fields is None or fields[1] < began - 0.01 or (pid, fields[1]) in lives:
                settled[pid] = inode
                continue
            # A new Windows process is a fork of its parent, under the parent's name (and in its
            # folder) until it execs Wine's loader for the child program: counted from the fork
            # on, once it shows as a listed program in the run folder.
            name = program_name(pid)
            if name in names and name != engine and working_folder(pid) == run_folder:
                lives[(pid, fields[1])] = [name, fields[1], None]
                settled[pid] = inode
            elif moment - fields[1] > 2.0:
                settled[pid] = inode
        for (pid, start), life in lives.items():
            if life[2] is None:
                # Gone, a zombie, or its pid already another process's.
                fields = stat_fields(pid)
                if fields is None or fields[0] in "ZX" or fields[1] != start:
                    life[2] = moment
        if process.poll() is not None:
            if all(life[2] is not None for life in lives.values()):
                break
        time.sleep(POLL_SECONDS)
    ended = now()
    reader.join()

    if not samples:
        sys.exit(f"{engine} never ran; see run-output.txt")
    children = sorted(lives.values(), key=lambda life: life[1])
    engine_start, engine_end = samples[0][0], samples[-1][0]
    engine_life = engine_end - engine_start
    # Time with at least one child running: lives that overlap count once.
    inside = sum(end - begin for begin, end in spans_of(children))
    windows = sum(FIXED_WINDOWS.get(name, 0.0) for name, _, _ in children)
    alone = engine_life - inside

    unseen = unseen_runs(lines, children)
    more = f"; {len(unseen)} more that no poll saw, named below" if unseen else ""
    print(f"counted: the engine and the processes of the listed programs whose working folder is"
          f" the run folder {run_folder} ({len(children)} found{more}); same-named programs of"
          f" other runs are left out")
    print(f"command wall time (with the Wine start-up around it): {ended - began:8.2f} s")
    print(f"{engine} process:                        {engine_life:8.2f} s")
    for name, begin, end in children:
        window = FIXED_WINDOWS.get(name)
        extra = f"   (fixed measuring windows {window:.1f} s)" if window else ""
        print(f"  inside {name:<20} from {begin - engine_start:7.2f} s: {end - begin:8.2f} s{extra}")
    for name, at, text in unseen:
        stretch, phase = where_counted(at, children, lines, engine_start, engine_end)
        print(f"  not seen: {name}, which the run's output shows ran (\"{text}\" at"
              f" {at - engine_start:.2f} s), but no poll found (it lived less than a gap between"
              f" polls): its time is counted in the engine's, in \"{stretch}\" and in the phase"
              f" \"{phase}\"")
    print(f"  inside the children together:                 {inside:8.2f} s")
    print(f"  the engine alone (no child running):          {alone:8.2f} s"
          f" = {100 * alone / engine_life:.2f} % of the run (wall time)")
    for what, next_what, at, next_at in alone_stretches(children, engine_start, engine_end):
        print(f"    engine alone from {what} to {next_what}: "
              + span_text(next_at - at, STRETCH_RESOLUTION))
    print(f"  the run beyond the children's fixed windows ({windows:.1f} s): "
          f"{engine_life - windows:8.2f} s")

    # The engine's processor time by phase.
    phases = split_phases(samples, children, lines)
    completed_at = line_at(lines, COMPLETED_LINE)
    total_cpu = samples[-1][1] - samples[0][1]
    print(f"the engine's processor time (utime + stime of its process): {total_cpu:.2f} s"
          f" in {engine_life:.2f} s; by phase:")
    for phase in PHASES:
        if phase in phases:
            wall, cpu, stretches = phases[phase]
            print(f"  {phase:<58} " + phase_text(wall, cpu, stretches * STRETCH_RESOLUTION))
        elif phase == PHASES[5] and completed_at is not None:
            # Its line is timed on arrival, a few milliseconds late on a busy host.
            print(f"  {phase:<58} too short to time (its line came after the engine's end)")
        else:
            print(f"  {phase:<58} none seen")
    wall, cpu, stretches = phases.get(PHASES[2], [0.0, 0.0, 0])
    resolution = stretches * STRETCH_RESOLUTION
    print("  while children run, the engine's processor time "
          + " ".join(phase_text(wall, cpu, resolution).split()) + ": "
          + verdict(cpu, wall, SUPERVISION_LIMIT_PERCENT, resolution))
    print("  the system information phase: not judged: its time is Wine's answer to the system"
          " queries (WMI; behind the video controller's, the start of Wine's Direct3D on the"
          " host's OpenGL), whose cost is Wine's and the host's, not the engine's")
    print(f"(process times from /proc, polled every {POLL_SECONDS * 1000:.0f} ms, processor time"
          f" in ticks of {1000 / TICKS:.0f} ms; output lines timed as they arrive;"
          f" the run's output is in {os.path.abspath('run-output.txt')};"
          f" exit code {process.returncode})")
    # Written by this run: a file of the name copied into the run folder before it is not.
    try:
        result = os.stat(RESULT_FILE)
        written = stat.S_ISREG(result.st_mode) and result.st_mtime >= began_wall - 1
    except OSError:
        written = False
    failures = run_failures(process.returncode, written)
    for failure in failures:
        print(f"full_run: FAILED: {failure}; see {os.path.abspath('run-output.txt')}",
              file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
