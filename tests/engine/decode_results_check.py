#!/usr/bin/env python3
"""scripts/decode-results on crafted files: the CPU and RAM lines of --summary (the graphics
lines are graphics_summary_check.py's); members and values of unexpected shapes, each named in an
"Unexpected shape: " line and named where shown, with phase lines that say what could not be read
instead of giving a reason the document does not show; the log's error lines of every form the
engine writes, counted, and lines that are no errors, not counted; summaries of the largest shapes
within its bounds (30,000 adapters and 105,000 log lines, a reason line of a million characters
that many failures share, a line of a million spaces), each whole within a bound of processor time
far below what a search of the log per adapter takes; files it cannot read (missing, cut short,
not its encoding, bytes after the compressed document, a byte-order mark, a document nested too
deep, one that unpacks to GBs, one of millions of small values, more than its bound through a
pipe), an error of one line in its own words in both modes, under a memory limit far below what
an unbounded read takes; an unknown option or a second file name, refused with the usage line; a
run's log at the engine's caps, read under that limit; and a document as the engine writes it,
printed byte for byte. The cases run side by side.
Usage: decode_results_check.py DECODE_RESULTS"""
import base64
import concurrent.futures
import contextlib
import gzip
import json
import os
import struct
import signal
import subprocess
import sys
import tempfile
import zlib

from result_payload import encoded

NO_MAX_FREQ = "    no maxCPUFreqPerc: the processor-performance counter could not be read"
NO_CPU_ANSWER = "the CPU benchmark gave no answer (see the log)"
NO_RAM = "RAM phase: no RAM component: the RAM benchmark gave no answer (see the log)"
NO_SMBIOS = ("no memory modules described (the firmware's SMBIOS table has no memory-device"
             " records)")
NO_CONFIGURATION = ("no memory modules described (the RAM benchmark reported no memory"
                    " configuration; see the log)")
UNREAD = "the components could not be read"
NO_DRIVE = ("Drive phase: no drive benchmarked: under Wine, WMI does not link disks to their"
            " partitions, so no drive is found")
NO_SUSTAINED = "Sustained-write stage: nothing to run (it follows the drives' core runs)"
# Reasons a summary gives: in a document of unexpected shapes, each may stand only on a line that
# the case expects.
REASONS = ["gave no answer", "the system information failed", "processor-performance counter",
           "SMBIOS", "reported no memory configuration", "no drive was chosen",
           "WMI does not link", "nothing to run", "the log gives no reason"]

WINE_CPU = {"familyGroup": "Processor", "phyModel": "Wine CPU", "actualClockFreq": "2.4"}
CPU_SCORES = {"intScore": "9", "fpScore": "4.5"}
RAM_KIT = {"familyGroup": "Memory Kit", "ramModulesTotal": "4", "ramModulesUsed": "2"}
RAM_FIGURES = {"1CoreReadRAMBench": "12.5", "latencyNs": "71"}
LATENCY = {"stateInfo": {"stateType": "latency"}, "stateData": {"1KB": "1.5", "2KB": "1.6"}}
RAM_LINES = ["    1CoreReadRAMBench = 12.5", "    latencyNs = 71",
             "    latency state, 2 sizes (ns): 1KB 1.5, 2KB 1.6"]

ADAPTER = {"familyGroup": "Graphics Card", "phyModel": "Wine Adapter", "dispWinOrdinal": "1",
           "monHWName": "Fake Monitor"}


# More digits than Python reads into a number of its own.
LONG_NUMBER = "1" + "0" * 5000


def document(components, states=(LATENCY,), **members):
    found = {"systemInfo": {"osName": "Windows 10", "compSysManu": "The Wine Project"}}
    if states:
        found["systemStates"] = list(states)
    found["components"] = components
    found["logs"] = ["B 30     0.5  INFO: Starting CPU tests"]
    found.update(members)
    return found


def cpu(facts=WINE_CPU, **members):
    return {"componentInfo": facts, **members}


def ram(facts=RAM_KIT, scores=RAM_FIGURES):
    return {"componentInfo": facts, "benchmarks": scores} if facts is not None else \
        {"benchmarks": scores}


# What shows, the document (or its text), the lines expected in place of each block of the
# summary (a line starting with the key, then its indented lines; [] for none), and every
# "Unexpected shape: " note in order.
SUMMARIES = [
    ("a CPU component with scores and no maxCPUFreqPerc, as in every run under Wine",
     document([cpu(benchmarks=CPU_SCORES), ram()]),
     {"CPU phase": ["CPU phase: Wine CPU: 2 scores", "    intScore = 9", "    fpScore = 4.5",
                    NO_MAX_FREQ]},
     []),
    ("a CPU component with its maxCPUFreqPerc",
     document([cpu(dict(WINE_CPU, maxCPUFreqPerc="100"), benchmarks={"intScore": "9"}), ram()]),
     {"CPU phase": ["CPU phase: Wine CPU: 1 scores", "    intScore = 9"]},
     []),
    ("a run with no CPU answer: the Processor component has no benchmarks",
     document([cpu(), ram()]),
     {"CPU phase": [f"CPU phase: Wine CPU: 0 scores: {NO_CPU_ANSWER}"]},
     []),
    ("a CPU answer with no scores: the writer writes the empty object as an empty text",
     document([cpu(benchmarks=""), ram()]),
     {"CPU phase": [f"CPU phase: Wine CPU: 0 scores: {NO_CPU_ANSWER}"]},
     []),
    ("a text with a lone surrogate escape, which has no UTF-8: printed as the escape",
     document([cpu(dict(WINE_CPU, phyModel="CPU \ud800"), benchmarks={"intScore": "9"}), ram()]),
     {"CPU phase": ["CPU phase: CPU \\ud800: 1 scores", "    intScore = 9", NO_MAX_FREQ]},
     []),
    ("no Processor component: no reason the document does not show",
     document([ram()]),
     {"CPU phase": ["CPU phase: no CPU component (see the log)"]},
     []),
    ("a RAM component with its memory modules described",
     document([cpu(benchmarks=CPU_SCORES), ram()]),
     {"RAM phase": ["RAM phase: 2 figures (GB/s, latency in ns); 2 memory modules described"]
      + RAM_LINES},
     []),
    ("a RAM component without modules described, as under Wine: the firmware's table has none",
     document([cpu(benchmarks=CPU_SCORES), ram(dict(RAM_KIT, ramModulesUsed="0"))]),
     {"RAM phase": [f"RAM phase: 2 figures (GB/s, latency in ns); {NO_SMBIOS}"] + RAM_LINES},
     []),
    ("a RAM component without its configuration: the firmware's table could not be read",
     document([cpu(benchmarks=CPU_SCORES), ram(None)]),
     {"RAM phase": [f"RAM phase: 2 figures (GB/s, latency in ns); {NO_CONFIGURATION}"]
      + RAM_LINES},
     []),
    ("no RAM component and no latency state",
     document([cpu(benchmarks=CPU_SCORES)], states=()),
     {"RAM phase": [NO_RAM]},
     []),
    ("a document whose members are all of the wrong kind",
     {"systemInfo": 1, "systemStates": 2, "components": 3, "logs": 4},
     {"System information": ["System information: could not be read"],
      "CPU phase": [f"CPU phase: {UNREAD}"], "RAM phase": [f"RAM phase: {UNREAD}"],
      "Drive phase": [f"Drive phase: {UNREAD}"], "Sustained-write stage": [],
      "Graphics phase": [f"Graphics phase: {UNREAD}"], "Log": ["Log: could not be read"]},
     ["systemInfo is a number, not an object; not read",
      "systemStates is a number, not an array; not read",
      "components is a number, not an array; not read",
      "logs is a number, not an array; not read"]),
    ("an empty object: the members the engine always writes are missing",
     {},
     {"System information": ["System information: could not be read"],
      "CPU phase": [f"CPU phase: {UNREAD}"], "RAM phase": [f"RAM phase: {UNREAD}"],
      "Drive phase": [f"Drive phase: {UNREAD}"],
      "Graphics phase": [f"Graphics phase: {UNREAD}"], "Log": ["Log: could not be read"]},
     ["systemInfo is missing", "components is missing", "logs is missing"]),
    ("components of unexpected shapes: their families are unknown, so no phase gives a reason",
     {"systemInfo": {"osName": "x"},
      "components": [{"componentInfo": ["4"], "benchmarks": [["\"4\""]]},
                     {"componentInfo": {"familyGroup": ["Drive"]}, "benchmarks": 5}],
      "logs": ["S 1     0    INFO: x", 7]},
     {"CPU phase": ["CPU phase: no CPU component among the components read (components[0],"
                    " components[1] could not be read)"],
      "RAM phase": ["RAM phase: no RAM component among the components read (components[0],"
                    " components[1] could not be read)"],
      "Drive phase": ["Drive phase: no drive among the components read (components[0],"
                      " components[1] could not be read)"],
      "Sustained-write stage": [],
      "Graphics phase": ["Graphics phase: no adapter among the components read (components[0],"
                         " components[1] could not be read)"],
      "Log": ['Log: 1 lines, 0 of them errors (scripts/decode-results prints them all under'
              ' "logs")']},
     ["components[0].componentInfo is an array, not an object; the component is left out",
      "components[0].benchmarks is an array, not an object; not read",
      "components[1].componentInfo.familyGroup is an array, not a text;"
      " the component is left out",
      "components[1].benchmarks is a number, not an object; not read",
      "logs[1] is a number, not a text; left out"]),
    ("elements of unexpected shapes beside a whole CPU component",
     {"systemInfo": [], "systemStates": {"a": 1},
      "components": [cpu(benchmarks=CPU_SCORES), None, "x", ""], "logs": "S"},
     {"System information": ["System information: could not be read"],
      "CPU phase": ["CPU phase: Wine CPU: 2 scores", "    intScore = 9", "    fpScore = 4.5",
                    NO_MAX_FREQ],
      "RAM phase": ["RAM phase: no RAM component among the components read (components[1],"
                    " components[2] could not be read)"],
      "Log": ["Log: could not be read"]},
     ["systemInfo is an array, not an object; not read",
      "systemStates is an object, not an array; not read",
      "components[1] is null, not an object; left out",
      "components[2] is a text, not an object; left out",
      "logs is a text, not an array; not read"]),
    ("scores, figures and states of unexpected shapes: said to be unread, not empty",
     document([cpu(benchmarks=["9"]), ram(scores=7)],
              states=({"stateInfo": {"stateType": "latency"}, "stateData": ["1.5"]}, 3)),
     {"CPU phase": ["CPU phase: Wine CPU: the scores could not be read"],
      "RAM phase": ["RAM phase: the figures could not be read; 2 memory modules described",
                    "    latency state: the sizes could not be read"],
      "Drive phase": [NO_DRIVE], "Sustained-write stage": [NO_SUSTAINED]},
     ["systemStates[0].stateData is an array, not an object; not read",
      "systemStates[1] is a number, not an object; left out",
      "components[0].benchmarks is an array, not an object; not read",
      "components[1].benchmarks is a number, not an object; not read"]),
    ("drive and graphics figures of unexpected shapes, and a log that is no array",
     document([cpu(benchmarks=CPU_SCORES), ram(),
               {"componentInfo": {"familyGroup": "Drive", "phyModel": "Disk"}, "benchmarks": []},
               {"componentInfo": 3},
               {"componentInfo": ADAPTER, "benchmarks": {"dx09Tarvel": "57.3"}},
               {"componentInfo": dict(ADAPTER, dispWinOrdinal="2"), "benchmarks": 7}],
              logs={"0": "S 1     0    INFO: x"}),
     {"Drive phase": ["Drive phase: 1 drives among the components read (components[3] could not"
                      " be read)", "    Disk: the figures could not be read"],
      "Sustained-write stage": [],
      "Graphics phase": ["Graphics phase: Wine Adapter on display 1 (monitor Fake Monitor):"
                         " 1 of 6 scores", "    dx09Tarvel = 57.3",
                         '    the test "Tosk" (TOSK.exe) failed: the log could not be read, so the'
                         " adapter's tests stopped there and LUNE, BRISQ, KORAV, ZORTA did not run",
                         "Graphics phase: Wine Adapter on display 2 (monitor Fake Monitor):"
                         " the scores could not be read"],
      "CPU phase": ["CPU phase: Wine CPU: 2 scores", "    intScore = 9", "    fpScore = 4.5",
                    NO_MAX_FREQ],
      "Log": ["Log: could not be read"]},
     ["components[2].benchmarks is an array, not an object; not read",
      "components[3].componentInfo is a number, not an object; the component is left out",
      "components[5].benchmarks is a number, not an object; not read",
      "logs is an object, not an array; not read"]),
    ("facts, scores and states that are not texts: named where shown, not in Python's notation",
     document([cpu({"familyGroup": "Processor", "phyModel": 5, "maxCPUFreqPerc": []},
                   benchmarks={"intScore": 9, "fpScore": "4.5"}),
               ram(dict(RAM_KIT, ramModulesUsed=2.0), {"latencyNs": None})],
              states=({"stateInfo": {"stateType": {"x": 1}}, "stateData": {"1KB": 1.5}},),
              systemInfo={"cvnVersion": 2.97, "osName": {"x": 1}, "userRunTime": [1],
                          "userRunDurationSecs": True, "clientCrashed": None,
                          "totalRamGB": 16, "gfxModel": "Wine Adapter"}),
     {"Run": ["Run: engine (a number 2.97) on (an object), (an array) UTC, (a boolean true) s,"
              " clientCrashed (null)"],
      "System information": ["System information: 7 facts; memory (a number 16) GB,"
                             " graphics Wine Adapter"],
      "CPU phase": ["CPU phase: (a number 5): 2 scores", "    intScore = (a number 9)",
                    "    fpScore = 4.5"],
      "RAM phase": ["RAM phase: 1 figures (GB/s, latency in ns); (a number 2.0) memory modules"
                    " described", "    latencyNs = (null)",
                    "    (an object) state, 1 sizes (ns): 1KB (a number 1.5)"],
      "Drive phase": ["Drive phase: no drive benchmarked: no drive was chosen (see the log)"],
      "Sustained-write stage": [NO_SUSTAINED]},
     ["systemInfo.cvnVersion is a number, not a text",
      "systemInfo.osName is an object, not a text",
      "systemInfo.userRunTime is an array, not a text",
      "systemInfo.userRunDurationSecs is a boolean, not a text",
      "systemInfo.clientCrashed is null, not a text",
      "systemInfo.totalRamGB is a number, not a text",
      "systemStates[0].stateInfo.stateType is an object, not a text",
      "systemStates[0].stateData.1KB is a number, not a text",
      "components[0].componentInfo.phyModel is a number, not a text",
      "components[0].componentInfo.maxCPUFreqPerc is an array, not a text",
      "components[0].benchmarks.intScore is a number, not a text",
      "components[1].componentInfo.ramModulesUsed is a number, not a text",
      "components[1].benchmarks.latencyNs is null, not a text"]),
    ("a number longer than Python reads as its own: named as written",
     json.dumps(document([cpu(benchmarks=CPU_SCORES), ram()],
                         systemInfo={"osName": "Windows 10", "compSysManu": "The Wine Project",
                                     "cvnVersion": "number"}))
     .replace('"number"', LONG_NUMBER).encode(),
     {"Run": [f"Run: engine (a number {LONG_NUMBER}) on Windows 10 under Wine, ? UTC, ? s,"
              " clientCrashed ?"],
      "CPU phase": ["CPU phase: Wine CPU: 2 scores", "    intScore = 9", "    fpScore = 4.5",
                    NO_MAX_FREQ],
      "Drive phase": [NO_DRIVE], "Sustained-write stage": [NO_SUSTAINED]},
     ["systemInfo.cvnVersion is a number, not a text"]),
    ("system states that are no array",
     document([cpu(benchmarks=CPU_SCORES), ram()], systemStates="latency"),
     {"CPU phase": ["CPU phase: Wine CPU: 2 scores", "    intScore = 9", "    fpScore = 4.5",
                    NO_MAX_FREQ],
      "RAM phase": ["RAM phase: 2 figures (GB/s, latency in ns); 2 memory modules described",
                    "    1CoreReadRAMBench = 12.5", "    latencyNs = 71",
                    "    the system states could not be read"],
      "Drive phase": [NO_DRIVE], "Sustained-write stage": [NO_SUSTAINED]},
     ["systemStates is a text, not an array; not read"]),
]


def gpu_failed(name: str) -> str:
    return f"ERROR: {name} GPU benchmark failed, aborting further tests on this GPU"


# Adapters of the fewest values, each one's line: 6 of the 400,000 a document may hold.
ADAPTERS = 30000
BARE_ADAPTER = {"componentInfo": {"familyGroup": "Graphics Card"}}
BARE_ADAPTER_LINE = "Graphics phase:  on display ? (monitor unknown): 0 of 6 scores"
FAILED_TARVEL = '    the test "Tarvel" (MELDRA.exe) failed: '
TARVEL_LATER = (", so the adapter's tests stopped there and TOSK, LUNE, BRISQ, KORAV, ZORTA did not"
                " run")
# Another writer's line, which a search back from a failure line goes past.
JOB_LINE = "B 87    20.5 INFO: CVNDriveBench.exe started"
CANNOT_START = "ERROR: CreateProcess failed " + "x" * 1000000 + " Access is denied. (5)"


def large(logs: list, adapters: int = ADAPTERS) -> bytes:
    return json.dumps({"systemInfo": {}, "components": [BARE_ADAPTER] * adapters, "logs": logs},
                      separators=(",", ":")).encode()


def log_summary(lines: int, errors: int) -> list:
    return [f'Log: {lines} lines, {errors} of them errors (scripts/decode-results prints them all'
            ' under "logs")']


# Documents within every bound of decode-results whose summary grows as a product of their parts
# when it is made the slow way: it must be whole within a few seconds of processor time whatever
# the host's load (PROCESSOR_LIMIT). In each, the failures of 30,000 adapters, or a line's spaces.
LARGE_SUMMARIES = [
    ("30,000 adapters and 105,000 lines: half the failures with no reason between them and the"
     " log's start, 60,000 lines back, half each after its own exit code, in order",
     large([JOB_LINE] * 60000 + [gpu_failed("Tarvel")] * (ADAPTERS // 2)
           + [line for k in range(ADAPTERS // 2)
              for line in (f"ERROR: Tarvel procretcode: {k + 1}", gpu_failed("Tarvel"))]),
     {"Graphics phase": [line for k in range(ADAPTERS) for line in (
         BARE_ADAPTER_LINE,
         FAILED_TARVEL + ("the log gives no reason" if k < ADAPTERS // 2 else
                          f"it ended with exit code {k - ADAPTERS // 2 + 1}"
                          f" (ERROR: Tarvel procretcode: {k - ADAPTERS // 2 + 1})")
         + TARVEL_LATER)],
      "Log": log_summary(105000, ADAPTERS * 3 // 2)},
     []),
    ("a line of a million characters, the reason of 30,000 adapters' failures: quoted in each"
     " cut to its first 300 characters",
     large([CANNOT_START] + [gpu_failed("Tarvel")] * ADAPTERS),
     {"Graphics phase": [BARE_ADAPTER_LINE, FAILED_TARVEL + "it could not be started ("
                         + CANNOT_START[:300] + "...)" + TARVEL_LATER] * ADAPTERS,
      "Log": log_summary(ADAPTERS + 1, ADAPTERS + 1)},
     []),
    ("a log line of a million spaces, then a line end within it: read as no log line",
     large(["S 48    0.5" + " " * 1000000 + "ERROR: x\nS 48    0.5  ERROR: y"], 0),
     {"Log": log_summary(1, 0)},
     []),
]

# The log's lines of each form the engine writes (a category, the source line, the seconds in the
# stream's default notation, the message), and whether each is an error line.
LOG_LINES = [
    ("S 48    0.5  ERROR: CreateProcess failed: File not found. (2)", True),
    ("B 304   12.34 ERROR: CVNCPUBench.exe did not end within 600 s and was ended", True),
    ("S 15    0.12 ERROR during query Win32_Processor", True),
    ("S 46    0.12 ERROR during query Win32_PhysicalMemory", True),
    ("S 83    0.1  ERROR Failed to execute query SELECT * FROM Win32_DiskDrive", True),
    ("S 59    3.5  ERROR UNKNOWN CLIENT MESSAGE TYPE: X: a line of no known kind", True),
    # The children's lines, logged without their "S: " or "B: ".
    ("S 48    2    ERROR: Unable to determine RAM configuration", True),
    ("S 48    2    ERROR Unexpected std::bad_alloc", True),
    ("S 48    2    ERROR Unknown exception", True),
    ("S 48    7.25 DEBUG: ERROR: ADL2_Adapter_NumberOfAdapters_Get", True),
    # A run longer than the notation's six digits, a source line longer than its five places.
    ("S 48    1.2e+06 ERROR: Sustained write job timed out.", True),
    ("S 123456 0.5  ERROR: Allocation failure", True),
    ("S 48    0.5  INFO: CVNCPUBench.exe started", False),
    ("B 30    0.5  WARN: Running in fast mode", False),
    ("S 20    0.5  WARN Query Win32_DiskDrives failed.", False),
    ("S 79    7.25 DEBUG: ADL2_Overdrive_Caps Failed", False),
    ("S 38    0.5  S: DEBUG: CPU power status: CORES(4) MAX(2400)", False),
    ("S 48    9.5  INFO: Tarvel FPS: 57.3 FS=() DS=() FPSDET=(ERROR)", False),
]

NOT_JSON = "not a JSON document: "
NOT_RESULT = "not a result file: "
# A valid document, a few hundred bytes compressed, whose arrays nest far deeper than Python's
# reader follows.
NESTED_TOO_DEEP = b'{"logs": ' + b"[" * 100000 + b"]" * 100000 + b"}"
SMALL = b'{"systemInfo": {}, "components": [], "logs": []}'
MIB = 1 << 20
# What decode-results reads at most: the document unpacked, the file.
DOCUMENT_BOUND = 28 * MIB
FILE_BOUND = 48 * MIB
# What a document may hold at most, as decode-results counts its values and keys.
VALUE_BOUND = 400000
# Far below what a document of a GB takes to unpack without a bound, far above what the bounded
# read takes.
MEMORY_LIMIT = 512 * MIB
# Processor seconds for any one run: the largest summaries within the bounds take under one (their
# time grows with the file), the same made by a search of the log per adapter minutes. Processor
# time, unlike wall time, does not grow with the host's load.
PROCESSOR_LIMIT = 20


def packed(stream: bytes) -> bytes:
    """A result file of a zlib stream as it is."""
    return b"rawBenchData=" + base64.b64encode(stream, altchars=b"-_").replace(b"=", b"*")


def unpacks_to(mib: int) -> bytes:
    """A result file of 1.4 KB for each MiB of its document, mib MiB of spaces: each MiB compressed
    after a full flush is the same, so the stream is built from one."""
    mebibyte = b" " * MIB
    deflater = zlib.compressobj(9)
    first = deflater.compress(mebibyte) + deflater.flush(zlib.Z_FULL_FLUSH)
    each = deflater.compress(mebibyte) + deflater.flush(zlib.Z_FULL_FLUSH)
    # The Adler-32 checksum of n bytes of value b, as its sums reckon it, without reading them:
    # 1 + n b, and the sum of that over the first 1 to n bytes.
    n, b, modulo = mib * MIB, ord(" "), 65521
    checksum = (n + b * n * (n + 1) // 2) % modulo << 16 | (1 + n * b) % modulo
    # The last block: empty and final, then the checksum.
    return packed(first + each * (mib - 1) + b"\x03\x00" + struct.pack(">I", checksum))


def stored(data: bytes) -> bytes:
    """data as a zlib stream of stored blocks, 5 bytes more than data for each 65,535 of it and 6
    for the stream: its length known before it is made."""
    blocks = [data[i:i + 65535] for i in range(0, len(data), 65535)]
    return (b"\x78\x01" + b"".join(bytes([i == len(blocks) - 1])
                                    + struct.pack("<HH", len(block), len(block) ^ 0xffff) + block
                                    for i, block in enumerate(blocks))
            + struct.pack(">I", zlib.adler32(data)))


def of_size(size: int) -> bytes:
    """A document of exactly size bytes."""
    frame = b'{"systemInfo": {}, "components": [], "logs": [""]}'
    return frame[:-3] + b" " * (size - len(frame)) + frame[-3:]


COMPRESSED = zlib.compress(SMALL)
MISSING, FOLDER = "missing", "folder"
# A file over FILE_BOUND, its rest left sparse.
OVER_THE_FILE_BOUND = ("sparse", FILE_BOUND + 1)
OVER_THE_FILE_BOUND_REASON = NOT_RESULT + "over 48 MB, far more than a run writes"
# What shows, the file (its bytes, or one of the marks above), the reason after
# "decode-results: FILE: ".
ERRORS = [
    ("no file", MISSING, "no such file"),
    ("a folder", FOLDER, "a folder, not a file"),
    ("an empty file", b"", NOT_RESULT + "the file is empty"),
    ("another file", b"[Settings]\n", NOT_RESULT + "the prefix rawBenchData= is missing"),
    ("nothing after the prefix", b"rawBenchData=", NOT_RESULT + "nothing follows rawBenchData="),
    ("standard base64, not URL-safe", b"rawBenchData=eJ+r",
     NOT_RESULT + "what follows rawBenchData= is not URL-safe base64"),
    ("a line end after the text", encoded(SMALL) + b"\n",
     NOT_RESULT + "what follows rawBenchData= is not URL-safe base64"),
    ("padding amid the text", packed(COMPRESSED[:4]) + packed(COMPRESSED[4:])[13:],
     NOT_RESULT + "what follows rawBenchData= is not URL-safe base64"),
    ("bytes that are not text", b"rawBenchData=eJ\xfc\xfc",
     NOT_RESULT + "what follows rawBenchData= is not URL-safe base64"),
    ("a file cut short within a group of four", encoded(SMALL)[:-1],
     NOT_RESULT + "it is cut short (its base64 text ends within a group of four)"),
    ("a file cut short within the compressed header", packed(COMPRESSED[:1]),
     NOT_RESULT + "it is cut short (its compressed document ends within its header)"),
    ("a file cut short at a group of four", packed(COMPRESSED[:len(COMPRESSED) // 3 * 3 - 6]),
     NOT_RESULT + "it is cut short (its compressed document ends early)"),
    ("a text not compressed", packed(SMALL), NOT_RESULT + "what it holds is not zlib-compressed"),
    ("a gzip stream", packed(gzip.compress(SMALL)),
     NOT_RESULT + "what it holds is not zlib-compressed"),
    ("a block of no type deflate has", packed(b"\x78\x9c\x07\x00\x00\x00\x00\x01"),
     NOT_RESULT + "its compressed document is damaged"),
    ("a checksum that does not hold", packed(COMPRESSED[:-1] + bytes([COMPRESSED[-1] ^ 1])),
     NOT_RESULT + "its compressed document is damaged"),
    ("a second zlib stream after the document", packed(COMPRESSED * 2),
     NOT_RESULT + f"{len(COMPRESSED)} bytes follow its compressed document"),
    ("a byte after the document", packed(COMPRESSED + b"\xff"),
     NOT_RESULT + "1 bytes follow its compressed document"),
    ("36 MB of zeros after the document", packed(COMPRESSED + bytes(36000000)),
     NOT_RESULT + "36000000 bytes follow its compressed document"),
    # decode-results unpacks the text 4 MB at a time (3 MB unpacked): nothing is left over from
    # the piece where the document ends, and what follows stands in the next.
    ("a group of four after a document that ends where a piece of the text ends",
     packed(stored(of_size(3 * MIB - 6 - 5 * 48)) + b"\0\0\0"),  # 48 blocks
     NOT_RESULT + "3 bytes follow its compressed document"),
    ("a document a byte over the bound", encoded(of_size(DOCUMENT_BOUND + 1)),
     NOT_RESULT + "its document unpacks to more than 28 MB, far more than a run writes"),
    ("a file of 3 MB whose document unpacks to 2 GB", unpacks_to(2048),
     NOT_RESULT + "its document unpacks to more than 28 MB, far more than a run writes"),
    ("a file over its bound", OVER_THE_FILE_BOUND, OVER_THE_FILE_BOUND_REASON),
    ("a document in UTF-16, not UTF-8", encoded(SMALL.decode().encode("utf-16")),
     NOT_JSON + "Expecting value: line 1 column 1 (char 0)"),
    ("a document that starts with a byte-order mark", encoded(b"\xef\xbb\xbf" + SMALL),
     NOT_JSON + "it starts with a byte-order mark (EF BB BF), which the engine never writes"),
    ("a text that is not JSON", encoded(b"this is not json {"),
     NOT_JSON + "Expecting value: line 1 column 1 (char 0)"),
    ("a document with text after it", encoded(b'{"systemInfo": {}} {'),
     NOT_JSON + "Extra data: line 1 column 20 (char 19)"),
    ("a value JSON does not have", encoded(b'{"systemInfo": {"totalRamGB": NaN}}'),
     NOT_JSON + "NaN is no JSON value"),
    ("an array at the top level", encoded(b"[1,2,3]"),
     "not a result document: its top level is an array, not an object"),
    ("an array of components at the top level", encoded(b'[{"componentInfo": {}}]'),
     "not a result document: its top level is an array, not an object"),
    ("a text at the top level", encoded(b'"text"'),
     "not a result document: its top level is a text, not an object"),
    ("null at the top level", encoded(b"null"),
     "not a result document: its top level is null, not an object"),
    ("a document nested deeper than the reader goes", encoded(NESTED_TOO_DEEP),
     "not a result document: its arrays and objects nest too deep to read"
     " (a run's nest a few levels)"),
]


def filled(item: bytes) -> bytes:
    """A result file whose document is an array of item, 7 MB of it."""
    count = 7 * MIB // (len(item) + 1)
    return encoded(b'{"logs": [' + (item + b",") * (count - 1) + item + b"]}")


# Documents of the values that take Python's reader the most memory for their bytes: millions of
# them, which would take GBs to read, each refused before it is read.
TOO_MANY_VALUES = ("not a result document: it holds more than 400000 values, far more than a run"
                   " writes")
MANY_KEYS = b",".join(b'"%x":0' % i for i in range(1000000))
ERRORS += [(f"a document of {shape}", content, TOO_MANY_VALUES)
           for shape, content in [("numbers", filled(b"0")), ("empty arrays", filled(b"[]")),
                                  ("empty objects", filled(b"{}")),
                                  ("shallow nested arrays", filled(b"[[[]],[]]")),
                                  ("short texts", filled(b'"ab"')),
                                  ("a million keys", encoded(b'{"systemInfo": {' + MANY_KEYS
                                                               + b"}}"))]]
# Values counted as decode-results counts them, each text and each comma, "[" and "{" outside a
# text: as many as the bound, read; one more, refused.
ERRORS += [
    ("a document of as many values as its bound",
     encoded(b"[" + b'"",' * (VALUE_BOUND // 2 - 1) + b'""]'),
     "not a result document: its top level is an array, not an object"),
    ("a document of one value more than its bound",
     encoded(b"[" + b'"",' * (VALUE_BOUND // 2) + b"0]"), TOO_MANY_VALUES),
]

# As the engine's writer writes it: indented, "/" escaped, a text in the system's ANSI code page
# (not UTF-8), empty objects and arrays as "".
ENGINE_DOCUMENT = (
    b'{\n    "systemInfo": {\n        "osName": "Windows 10 Pro f\xfcr Entwickler",\n'
    b'        "userRunDurationSecs": "12",\n        "clientCrashed": "false"\n    },\n'
    b'    "components": [\n        {\n            "componentInfo": {\n'
    b'                "familyGroup": "Processor",\n                "phyModel": "Wine CPU"\n'
    b'            },\n            "benchmarks": {\n                "intScore": "9"\n'
    b'            }\n        },\n        {\n            "benchmarks": ""\n        }\n    ],\n'
    b'    "logs": [\n        "B 30     0.5  INFO: C:\\/run\\/CVNCPUBench.exe started"\n    ]\n}\n')
ENGINE_SUMMARY = [
    "Run: engine ? on Windows 10 Pro f\ufffdr Entwickler, ? UTC, 12 s, clientCrashed false",
    "System information: 3 facts; memory ? GB, graphics ?",
    "CPU phase: Wine CPU: 1 scores", "    intScore = 9", NO_MAX_FREQ,
    f"RAM phase: 0 figures (GB/s, latency in ns); {NO_CONFIGURATION}",
    "Drive phase: no drive benchmarked: no drive was chosen (see the log)", NO_SUSTAINED,
    "Graphics phase: no adapter benchmarked",
    'Log: 1 lines, 0 of them errors (scripts/decode-results prints them all under "logs")']


def bounded(command: list) -> list:
    """command run within MEMORY_LIMIT and PROCESSOR_LIMIT (SIGXCPU, then SIGKILL 10 s later), by
    prlimit: the cases run on threads, where a preexec_fn that set them could deadlock."""
    return ["prlimit", f"--as={MEMORY_LIMIT}", f"--cpu={PROCESSOR_LIMIT}:{PROCESSOR_LIMIT + 10}",
            "--core=0", "--", *command]


@contextlib.contextmanager
def result_file(content):
    """The path of a "rawresults.dat" of content (bytes or a mark of ERRORS) in a folder of its
    own, written once for each run on it."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "rawresults.dat")
        if content == FOLDER:
            os.mkdir(path)
        elif isinstance(content, bytes):
            with open(path, "wb") as f:
                f.write(content)
        elif content != MISSING:
            with open(path, "wb") as f:
                f.truncate(content[1])
        yield path


def decoded(decode, path, *options, limited=False):
    """decode-results on path, within the bounds when limited."""
    command = [decode, path, *options]
    done = subprocess.run(bounded(command) if limited else command, capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace")


def ended(code: int) -> str:
    if code == -signal.SIGXCPU:
        return f"ended at its bound of {PROCESSOR_LIMIT} s of processor time"
    return f"ended with {code}"


def run(decode, content, *options, limited=False):
    """decode-results on a file of content (bytes or a mark of ERRORS), within the bounds when
    limited."""
    with result_file(content) as path:
        return (*decoded(decode, path, *options, limited=limited), path)


def blocks(lines: list, key: str) -> list:
    """The lines that start with key and a colon, each with the indented lines after it."""
    found = []
    inside = False
    for line in lines:
        inside = line.startswith(f"{key}:") or inside and line.startswith("    ")
        if inside:
            found.append(line)
    return found


def compared(got: list, want: list) -> str:
    """got against the lines wanted: whole when short, else where they first differ."""
    if len(got) + len(want) <= 100:
        return f"{got},\nexpected {want}"
    at = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
    return (f"{len(got)} lines, {len(want)} expected; line {at + 1}"
            f" {(got + [None])[at]!r},\nexpected {(want + [None])[at]!r}")


def check_summary(decode, doc, expected: dict, notes: list) -> list:
    text = doc if isinstance(doc, bytes) else json.dumps(doc).encode()
    code, out, err, _ = run(decode, encoded(text), "--summary", limited=True)
    if code != 0 or err:
        return [f"{ended(code)}: {err}"]
    lines = out.decode().splitlines()
    failures = [f"{key} lines {compared(blocks(lines, key), want)}"
                for key, want in expected.items() if blocks(lines, key) != want]
    prefix = "Unexpected shape: "
    named = [line[len(prefix):] for line in lines if line.startswith(prefix)]
    if named != notes:
        failures.append(f"notes {named},\nexpected {notes}")
    if notes:
        allowed = [line for want in expected.values() for line in want]
        failures += [f"gives a reason not expected: {line!r}" for line in lines
                     if any(reason in line for reason in REASONS) and line not in allowed]
    shown = out.decode() if len(lines) <= 100 else f"({len(lines)} lines)"
    return [f"{f}\n{shown}" for f in failures]


def check_error(decode, content, reason: str) -> list:
    failures = []
    with result_file(content) as path:
        for options in ([], ["--summary"]):
            code, out, err = decoded(decode, path, *options, limited=True)
            expected = f"decode-results: {path}: {reason}\n"
            if code != 1 or out or err != expected:
                failures.append(f"with {options}: {ended(code)}, printed {out[:200]!r},"
                                f" said {err!r},\nexpected {expected!r}")
    return failures


def check_log_line(decode, line: str, error: bool) -> list:
    code, out, err, _ = run(decode, encoded(json.dumps(document([], logs=[line])).encode()),
                            "--summary")
    expected = (f'Log: 1 lines, {int(error)} of them errors (scripts/decode-results prints them all'
                ' under "logs")')
    if code != 0 or err or expected not in out.decode().splitlines():
        return [f"ended with {code}: {out.decode()}{err}\nexpected {expected!r}"]
    return []


def check_document_at_the_bound(decode) -> list:
    text = of_size(DOCUMENT_BOUND)
    code, out, err, _ = run(decode, encoded(text))
    if code != 0 or err or out != text:
        return [f"ended with {code}, printed {len(out)} bytes: {err}"]
    return []


def at_the_caps() -> bytes:
    """The document, as the engine writes it, of a run of six children that each filled the run log
    to both its caps, 10,000 lines and 4 MB of message lines ("S: " and the message): lines full of
    commas, brackets and escapes, which stand in texts and are no values."""
    message = ('DEBUG: "C:\\run\\CVNRAMBench.exe" /fast: ' + '"size", [1, 2], {a: b}; ' * 20)[:416]
    line = ("S 48    12.5 " + message).replace("\\", "\\\\").replace('"', '\\"').replace("/", "\\/")
    lines = ",\n".join([f'        "{line}"'] * 6 * 10000)
    return ('{\n    "systemInfo": {\n        "osName": "Windows 10"\n    },\n'
            f'    "components": "",\n    "logs": [\n{lines}\n    ]\n}}\n').encode()


AT_THE_CAPS = at_the_caps()
AT_THE_CAPS_FILE = encoded(AT_THE_CAPS)


def check_document_at_the_caps(decode, mode: str) -> list:
    """The largest log a run writes, read in a mode ("" or "--summary") within the bounds."""
    code, out, err, _ = run(decode, AT_THE_CAPS_FILE, *[mode] if mode else [], limited=True)
    if not mode:
        return [] if code == 0 and not err and out == AT_THE_CAPS else \
            [f"{ended(code)}, printed {len(out)} bytes: {err}"]
    expected = log_summary(60000, 0)[0]
    if code != 0 or err or expected not in out.decode().splitlines():
        return [f"summary {ended(code)}: {out.decode()}{err}\nexpected {expected!r}"]
    return []


def check_pipe_over_the_bound(decode) -> list:
    """More than the file bound through a pipe, which has no size to refuse it by: refused as a file
    of that size is, not read cut at the bound."""
    failures = []
    for options in ([], ["--summary"]):
        done = subprocess.run(bounded([decode, "/dev/stdin", *options]),
                              input=b"rawBenchData=" + b"A" * FILE_BOUND, capture_output=True)
        err = done.stderr.decode(errors="replace")
        expected = f"decode-results: /dev/stdin: {OVER_THE_FILE_BOUND_REASON}\n"
        if done.returncode != 1 or done.stdout or err != expected:
            failures.append(f"with {options}: ended with {done.returncode}, printed"
                            f" {done.stdout!r}, said {err!r},\nexpected {expected!r}")
    return failures


def check_engine_document(decode) -> list:
    failures = []
    code, out, err, _ = run(decode, encoded(ENGINE_DOCUMENT))
    if code != 0 or err or out != ENGINE_DOCUMENT:
        failures.append(f"printed {out!r}, ended with {code}: {err}")
    code, out, err, _ = run(decode, encoded(ENGINE_DOCUMENT), "--summary")
    if code != 0 or err or out.decode().splitlines() != ENGINE_SUMMARY:
        failures.append(f"summary ended with {code}: {out.decode()}{err}")
    return failures


def check_reader_gone(decode) -> list:
    """Output whose reader has gone (decode-results ... | head) ends the tool without a word."""
    failures = []
    for options in ([], ["--summary"]):
        code, err = run_into_closed_pipe(decode, encoded(ENGINE_DOCUMENT), *options)
        if err or code not in (0, -signal.SIGPIPE):
            failures.append(f"with {options}: ended with {code}, said {err!r}")
    return failures


def run_into_closed_pipe(decode, content, *options):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "rawresults.dat")
        with open(path, "wb") as f:
            f.write(content)
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = subprocess.run([decode, path, *options], stdout=writer, stderr=subprocess.PIPE)
        finally:
            os.close(writer)
    return done.returncode, done.stderr.decode(errors="replace")


USAGE = "Usage: scripts/decode-results [rawresults.dat] [--summary]\n"
FILE = "rawresults.dat"  # in the working folder, a whole result file (ENGINE_DOCUMENT)
# What shows, the arguments (run in a folder that holds FILE and a copy of it named "--summary"),
# the exit code, standard output and standard error expected. A refusal reads no file.
USAGES = [
    ("a mistyped --summary", [FILE, "--sumary"], 2, b"",
     "decode-results: unknown option '--sumary'\n" + USAGE),
    ("an unknown option before the file name", ["-s", FILE], 2, b"",
     "decode-results: unknown option '-s'\n" + USAGE),
    ("a second file name", [FILE, "--summary", "other.dat"], 2, b"",
     f"decode-results: one file at a time, not '{FILE}' and 'other.dat'\n" + USAGE),
    ("two file names, neither there", ["a.dat", "b.dat"], 2, b"",
     "decode-results: one file at a time, not 'a.dat' and 'b.dat'\n" + USAGE),
    ("--help", ["--help"], 0, USAGE.encode(), ""),
    ("no file name: rawresults.dat in the working folder", ["--summary"], 0,
     "\n".join(ENGINE_SUMMARY + [""]).encode(), ""),
    ("a file name after --, though it looks like an option", ["--", "--summary"], 0,
     ENGINE_DOCUMENT, ""),
]


def check_usage(decode, arguments: list, code: int, out: bytes, err: str) -> list:
    with result_file(encoded(ENGINE_DOCUMENT)) as path:
        work = os.path.dirname(path)
        with open(os.path.join(work, "--summary"), "wb") as f:
            f.write(encoded(ENGINE_DOCUMENT))
        done = subprocess.run([decode, *arguments], capture_output=True, cwd=work)
    said = done.stderr.decode(errors="replace")
    if (done.returncode, done.stdout, said) != (code, out, err):
        return [f"ended with {done.returncode}, printed {done.stdout[:200]!r}, said {said!r};"
                f"\nexpected {code}, {out[:200]!r}, {err!r}"]
    return []


# Cases side by side: on a busy host each process gets its share of the processors, so the check's
# wall time is a part of its cases' summed time rather than their sum.
WORKERS = min(os.cpu_count() or 1, 8)


def main():
    decode = os.path.abspath(sys.argv[1])  # also from the usage cases' folders
    # The largest first, so that none starts last. What shows, the check, its arguments.
    checks = [(shows, check_summary, case) for shows, *case in LARGE_SUMMARIES]
    checks += [("a document at the engine's caps", check_document_at_the_caps, (mode,))
               for mode in ("", "--summary")]
    checks += [("a document at the bound", check_document_at_the_bound, ()),
               ("a pipe over the bound", check_pipe_over_the_bound, ())]
    checks += [(shows, check_error, (content, reason)) for shows, content, reason in ERRORS]
    checks += [(shows, check_summary, case) for shows, *case in SUMMARIES]
    checks += [(f"the log line {line!r}", check_log_line, (line, error))
               for line, error in LOG_LINES]
    checks += [(shows, check_usage, case) for shows, *case in USAGES]
    checks += [("the engine's document", check_engine_document, ()),
               ("its reader gone", check_reader_gone, ())]
    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        found = pool.map(lambda check: [f"{check[0]}: {failure}"
                                        for failure in check[1](decode, *check[2])], checks)
        failed = [failure for failures in found for failure in failures]
    for failure in failed:
        print(f"FAIL: {failure}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
