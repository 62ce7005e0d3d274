#!/usr/bin/env python3
"""Sorts the failed tests of a sanitized ctest run by what their output reports.

Used by scripts/test-sanitize after its first run:

    sanitize_log.py LastTest.log LastTestsFailed.log

prints four lines: the number of tests the log holds, a ctest -R expression of the failed tests
to run again (empty when none), the number of them, and the names of the failures that stand
(blank-separated, empty when none).

A finding is a whole report line as the sanitizer runtimes write it: "==PID==ERROR: ..." or
"==PID==LeakSanitizer has encountered a fatal error.", or an UndefinedBehaviorSanitizer
"file:line:column: runtime error: ..." line. It counts where it starts a line of the output, and
where a test quotes a program's output it had captured: as a line of a diff (after its "-", "+"
or blank) or as a line of a quoted text (between escaped line ends). A sanitizer's words inside
any other line are no finding.

A failed test is run again when its only findings are leaks (LeakSanitizer cannot name leaks
inside libraries built without frame pointers until unwinding is done in full) or the leak
tracer's own crash, which happens under load and says nothing of the code. Every other failure
stands: one with any other finding, and one with no finding at all (the test itself failed).
"""

import re
import sys

LEAKS = "leaks"
TRACER = "tracer"
OTHER = "other"

_REPORT = re.compile(r"==\d+==ERROR: (\w+Sanitizer)\b(.*)")
_LEAKS = re.compile(r"==\d+==ERROR: LeakSanitizer: detected memory leaks\s*")
_TRACER = re.compile(r"==\d+==LeakSanitizer has encountered a fatal error\.\s*")
_RUNTIME = re.compile(r"(?:[^\s:\"'+-][^\s:\"]*:\d+(?::\d+)?|<unknown>): runtime error: .*")


def sections(log):
    """The output of every test in a LastTest.log, by test name, in log order."""
    found = {}
    starts = list(re.finditer(r"^\d+/\d+ Test: (.+)$", log, re.M))
    for i, start in enumerate(starts):
        name = start.group(1).strip()
        end_mark = re.compile(r"^\"" + re.escape(name) + r"\" end time", re.M)
        limit = starts[i + 1].start() if i + 1 < len(starts) else len(log)
        end = end_mark.search(log, start.end(), limit)
        found[name] = log[start.end():end.start() if end else limit]
    return found


def _lines(text):
    """Every line of the output, and every line it quotes from a program's output."""
    for line in text.splitlines():
        yield line
        if line[:1] in ("-", "+", " "):
            yield line[1:]
        if "\\n" in line:
            pieces = line.split("\\n")
            for piece in pieces[1:-1]:
                yield piece
            last = pieces[-1]
            if last.endswith('"'):
                yield last[:-1]


def findings(text):
    """The kinds of the sanitizer report lines in one test's output, in order."""
    kinds = []
    for line in _lines(text):
        if _LEAKS.fullmatch(line):
            kinds.append(LEAKS)
        elif _TRACER.fullmatch(line):
            kinds.append(TRACER)
        elif _REPORT.fullmatch(line) or _RUNTIME.fullmatch(line):
            kinds.append(OTHER)
    return kinds


def failed_names(text):
    """The test names of a LastTestsFailed.log ("number:name" lines)."""
    names = []
    for line in text.splitlines():
        line = line.strip()
        if line:
            names.append(line.split(":", 1)[1] if ":" in line else line)
    return names


def sort_failures(log, failed):
    """(names to run again, names whose failure stands), each in the order of `failed`."""
    outputs = sections(log)
    again, stand = [], []
    for name in failed:
        kinds = findings(outputs.get(name, ""))
        if kinds and all(k in (LEAKS, TRACER) for k in kinds):
            again.append(name)
        else:
            stand.append(name)
    return again, stand


def selection(names):
    """A ctest -R expression that selects exactly these tests."""
    if not names:
        return ""
    # ctest's expressions take a backslash before any character as that character.
    quoted = ["".join("\\" + c if not c.isalnum() and c != "_" else c for c in n) for n in names]
    return "^(" + "|".join(quoted) + ")$"


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: sanitize_log.py LastTest.log LastTestsFailed.log\n")
        return 2
    with open(argv[1], errors="replace") as f:
        log = f.read()
    try:
        with open(argv[2], errors="replace") as f:
            failed = failed_names(f.read())
    except FileNotFoundError:
        failed = []
    again, stand = sort_failures(log, failed)
    print(len(sections(log)))
    print(selection(again))
    print(len(again))
    print(" ".join(stand))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
