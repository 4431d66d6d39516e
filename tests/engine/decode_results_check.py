#!/usr/bin/env python3
"""scripts/decode-results on crafted files: the CPU and RAM lines of --summary (the graphics
lines are graphics_summary_check.py's); members of unexpected shapes, each named in an
"Unexpected shape: " line, with phase lines that say what could not be read instead of giving a
reason the document does not show; files it cannot read (a document nested too deep among them),
an error of one line in both modes; and a document as the engine writes it, printed byte for byte.
Usage: decode_results_check.py DECODE_RESULTS"""
import json
import os
import subprocess
import sys
import tempfile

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


# What shows, the document, the lines expected in place of each block of the summary (a line
# starting with the key, then its indented lines; [] for none), and every "Unexpected shape: "
# note in order.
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

NOT_JSON = "not a JSON document: "
# A valid document, a few hundred bytes compressed, whose arrays nest far deeper than Python's
# reader follows.
NESTED_TOO_DEEP = b'{"logs": ' + b"[" * 100000 + b"]" * 100000 + b"}"
# What shows, the document's bytes, the reason after "decode-results: FILE: ".
ERRORS = [
    ("a text that is not JSON", b"this is not json {",
     NOT_JSON + "Expecting value: line 1 column 1 (char 0)"),
    ("a document with text after it", b'{"systemInfo": {}} {',
     NOT_JSON + "Extra data: line 1 column 20 (char 19)"),
    ("a value JSON does not have", b'{"systemInfo": {"totalRamGB": NaN}}',
     NOT_JSON + "NaN is no JSON value"),
    ("an array at the top level", b"[1,2,3]",
     "not a result document: its top level is an array, not an object"),
    ("an array of components at the top level", b'[{"componentInfo": {}}]',
     "not a result document: its top level is an array, not an object"),
    ("a text at the top level", b'"text"',
     "not a result document: its top level is a text, not an object"),
    ("null at the top level", b"null",
     "not a result document: its top level is null, not an object"),
    ("a document nested deeper than the reader goes", NESTED_TOO_DEEP,
     "maximum recursion depth exceeded while decoding a JSON array from a unicode string"),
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


def run(decode, content: bytes, *options):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "rawresults.dat")
        with open(path, "wb") as f:
            f.write(content)
        done = subprocess.run([decode, path, *options], capture_output=True)
    return done.returncode, done.stdout, done.stderr.decode(errors="replace"), path


def blocks(lines: list, key: str) -> list:
    """The lines that start with key and a colon, each with the indented lines after it."""
    found = []
    inside = False
    for line in lines:
        inside = line.startswith(f"{key}:") or inside and line.startswith("    ")
        if inside:
            found.append(line)
    return found


def check_summary(decode, doc, expected: dict, notes: list) -> list:
    code, out, err, _ = run(decode, encoded(json.dumps(doc).encode()), "--summary")
    if code != 0 or err:
        return [f"ended with {code}: {err}"]
    lines = out.decode().splitlines()
    failures = [f"{key} lines {blocks(lines, key)},\nexpected {want}"
                for key, want in expected.items() if blocks(lines, key) != want]
    prefix = "Unexpected shape: "
    named = [line[len(prefix):] for line in lines if line.startswith(prefix)]
    if named != notes:
        failures.append(f"notes {named},\nexpected {notes}")
    if notes:
        allowed = [line for want in expected.values() for line in want]
        failures += [f"gives a reason not expected: {line!r}" for line in lines
                     if any(reason in line for reason in REASONS) and line not in allowed]
    return [f"{f}\n{out.decode()}" for f in failures]


def check_error(decode, text: bytes, reason: str) -> list:
    failures = []
    for options in ([], ["--summary"]):
        code, out, err, path = run(decode, encoded(text), *options)
        expected = f"decode-results: {path}: {reason}\n"
        if code != 1 or out or err != expected:
            failures.append(f"with {options}: ended with {code}, printed {out!r},"
                            f" said {err!r},\nexpected {expected!r}")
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


def main():
    decode = sys.argv[1]
    failed = []
    for shows, doc, expected, notes in SUMMARIES:
        failed += [f"{shows}: {f}" for f in check_summary(decode, doc, expected, notes)]
    for shows, text, reason in ERRORS:
        failed += [f"{shows}: {f}" for f in check_error(decode, text, reason)]
    failed += [f"the engine's document: {f}" for f in check_engine_document(decode)]
    for failure in failed:
        print(f"FAIL: {failure}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
