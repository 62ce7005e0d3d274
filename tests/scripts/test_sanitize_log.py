"""scripts/sanitize_log.py on fabricated ctest logs, and scripts/test-sanitize's decisions on a
fake ctest that replays them."""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE = os.environ.get("QELVO_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "scripts"))
import sanitize_log  # noqa: E402

# The programs run here are not ours: no sanitizer runtime preloaded into them.
PLAIN_ENV = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}


def section(number, total, name, output, passed=False):
    """One test's part of a LastTest.log, as ctest writes it."""
    return (
        f"{number}/{total} Testing: {name}\n"
        f"{number}/{total} Test: {name}\n"
        f'Command: "/build/bin/prog" "--gtest_filter={name}"\n'
        "Directory: /build\n"
        f'"{name}" start time: Dec 17 18:27 UTC\n'
        "Output:\n"
        "----------------------------------------------------------\n"
        f"{output}"
        "<end of output>\n"
        "Test time =   0.01 sec\n"
        "----------------------------------------------------------\n"
        f"Test {'Passed' if passed else 'Failed'}.\n"
        f'"{name}" end time: Dec 17 18:27 UTC\n'
        f'"{name}" time elapsed: 00:00:00\n'
        "----------------------------------------------------------\n\n"
    )


LEAK_REPORT = textwrap.dedent("""\

    =================================================================
    ==4242==ERROR: LeakSanitizer: detected memory leaks

    Direct leak of 24 byte(s) in 1 object(s) allocated from:
        #0 0x7f in operator new(unsigned long)
        #1 0x55 in mmdb::Root::ReadPDBASCII (/usr/lib/libmmdb2.so.0+0x1234)

    SUMMARY: AddressSanitizer: 24 byte(s) leaked in 1 allocation(s).
    """)

TRACER_CRASH = textwrap.dedent("""\
    [       OK ] CylinderGL.CapsCloseBothEnds (40 ms)
    [  PASSED  ] 1 test.
    Tracer caught signal 11: addr=0x0 pc=0x7f1 sp=0x7f2
    ==4243==LeakSanitizer has encountered a fatal error.
    ==4243==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1
    ==4243==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)
    """)

USE_AFTER_FREE = textwrap.dedent("""\
    =================================================================
    ==4244==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010 at pc 0x1 bp 0x2 sp 0x3
    READ of size 4 at 0x602000000010 thread T0
    SUMMARY: AddressSanitizer: heap-use-after-free
    """)

# A test that compared a program's standard error, which held a leak report, with what it
# expected: gtest quotes the text on one line and again as a diff.
ECHOED_LEAK = textwrap.dedent("""\
    ../../tests/examples/ribbon_snapshot_test.cpp:193: Failure
    Expected equality of these values:
      qeltest::ReadFile(dir.file("err.txt"))
        Which is: "ribbon_snapshot: water.pdb holds nothing to draw\\n\\n====\\n==77==ERROR: LeakSanitizer: detected memory leaks\\n\\nDirect leak of 24 byte(s)\\n"
      "ribbon_snapshot: water.pdb holds nothing to draw\\n"
    With diff:
    @@ -1,5 +1,1 @@
     ribbon_snapshot: water.pdb holds nothing to draw
    -
    -====
    -==77==ERROR: LeakSanitizer: detected memory leaks
    -
    -Direct leak of 24 byte(s)
    [  FAILED  ] RibbonSnapshot.HelpAndNothingToDraw (120 ms)
    """)


class Findings(unittest.TestCase):
    def test_report_lines_by_kind(self):
        cases = [
            ("", []),
            (LEAK_REPORT, ["leaks"]),
            (TRACER_CRASH, ["tracer"]),
            (USE_AFTER_FREE, ["other"]),
            (ECHOED_LEAK, ["leaks", "leaks"]),
            ("src/a.cpp:12:7: runtime error: signed integer overflow: 2147483647 + 1\n", ["other"]),
            ("/abs/b.c:3: runtime error: load of misaligned address\n", ["other"]),
            ("==9==ERROR: UndefinedBehaviorSanitizer: SEGV on unknown address\n", ["other"]),
            ("==9==ERROR: AddressSanitizer failed to allocate 0x100000 bytes\n", ["other"]),
            (LEAK_REPORT + TRACER_CRASH, ["leaks", "tracer"]),
            (LEAK_REPORT + USE_AFTER_FREE, ["leaks", "other"]),
            # Words of a report inside another line are no report.
            ("Expected: no ERROR: LeakSanitizer: detected memory leaks here\n", []),
            ("note: ==5==ERROR: AddressSanitizer: heap-buffer-overflow, as the test expects\n", []),
            ("  Which is: \"x ==5==ERROR: AddressSanitizer: SEGV\"\n", []),
            ("the words runtime error: in a message\n", []),
            # A leak line with more after it on the same line is not the leak report's.
            ("==4==ERROR: LeakSanitizer: detected memory leaks and more\n", ["other"]),
            # A quoted program's use-after-free is still one.
            ('    Which is: "start\\n==8==ERROR: AddressSanitizer: heap-use-after-free on address\\n"\n', ["other"]),
            ("+==8==LeakSanitizer has encountered a fatal error.\n", ["tracer"]),
        ]
        for text, kinds in cases:
            with self.subTest(text=text[:60]):
                self.assertEqual(sanitize_log.findings(text), kinds)


class Sorting(unittest.TestCase):
    def log(self):
        return (
            section(1, 6, "Clean.Passes", "[  PASSED  ] 1 test.\n", passed=True)
            + section(2, 6, "Mmdb.Leaks", "[  PASSED  ] 1 test.\n" + LEAK_REPORT)
            + section(3, 6, "CylinderGL.CapsCloseBothEnds", TRACER_CRASH)
            + section(4, 6, "RibbonSnapshot.HelpAndNothingToDraw", ECHOED_LEAK)
            + section(5, 6, "Plain.Fails", "x_test.cpp:3: Failure\nExpected equality\n")
            + section(6, 6, "Heap.UseAfterFree", LEAK_REPORT + USE_AFTER_FREE)
        )

    def test_sections_by_name(self):
        found = sanitize_log.sections(self.log())
        self.assertEqual(
            list(found),
            ["Clean.Passes", "Mmdb.Leaks", "CylinderGL.CapsCloseBothEnds",
             "RibbonSnapshot.HelpAndNothingToDraw", "Plain.Fails", "Heap.UseAfterFree"])
        self.assertIn("Tracer caught signal 11", found["CylinderGL.CapsCloseBothEnds"])
        self.assertNotIn("Tracer", found["Mmdb.Leaks"])
        self.assertNotIn("heap-use-after-free", found["Plain.Fails"])

    def test_leaks_and_tracer_crashes_run_again_everything_else_stands(self):
        failed = ["Mmdb.Leaks", "CylinderGL.CapsCloseBothEnds", "RibbonSnapshot.HelpAndNothingToDraw",
                  "Plain.Fails", "Heap.UseAfterFree"]
        again, stand = sanitize_log.sort_failures(self.log(), failed)
        self.assertEqual(again, ["Mmdb.Leaks", "CylinderGL.CapsCloseBothEnds",
                                 "RibbonSnapshot.HelpAndNothingToDraw"])
        self.assertEqual(stand, ["Plain.Fails", "Heap.UseAfterFree"])

    def test_a_failed_test_missing_from_the_log_stands(self):
        again, stand = sanitize_log.sort_failures(self.log(), ["Gone.Missing"])
        self.assertEqual((again, stand), ([], ["Gone.Missing"]))

    def test_failed_names(self):
        self.assertEqual(sanitize_log.failed_names("12:A.b\n7:C/D.e/0\n\n"), ["A.b", "C/D.e/0"])

    def test_main_prints_count_selection_and_standing(self):
        with tempfile.TemporaryDirectory() as d:
            log, failed = os.path.join(d, "LastTest.log"), os.path.join(d, "LastTestsFailed.log")
            with open(log, "w") as f:
                f.write(self.log())
            with open(failed, "w") as f:
                f.write("2:Mmdb.Leaks\n5:Plain.Fails\n")
            out = subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "sanitize_log.py"), log, failed],
                                 capture_output=True, text=True, check=True, env=PLAIN_ENV).stdout
            self.assertEqual(out, "6\n^(Mmdb\\.Leaks)$\n1\nPlain.Fails\n")
            os.unlink(failed)  # a run without failures leaves no list
            out = subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "sanitize_log.py"), log, failed],
                                 capture_output=True, text=True, check=True, env=PLAIN_ENV).stdout
            self.assertEqual(out, "6\n\n0\n\n")


class Selection(unittest.TestCase):
    def test_ctest_selects_exactly_the_names(self):
        names = ["Sort.Plain", "Param/Case.Name/0", "A.b+c", "Weird.(x)"]
        others = ["Sort.PlainToo", "XSort.Plain", "Param/Case.Name/01", "A.bbc"]
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "CTestTestfile.cmake"), "w") as f:
                for n in names + others:
                    f.write(f"add_test([=[{n}]=] /bin/true)\n")
            listed = subprocess.run(["ctest", "-N", "-R", sanitize_log.selection(names)], cwd=d,
                                    capture_output=True, text=True, check=True, env=PLAIN_ENV).stdout
        chosen = [line.split(": ", 1)[1].strip() for line in listed.splitlines() if " Test " in line and "#" in line]
        self.assertEqual(sorted(chosen), sorted(names))


# A stand-in for ctest: the first run replays a log; a run with -R records its arguments and
# environment and ends with the status the scenario gives.
FAKE_CTEST = r"""#!/bin/sh
mkdir -p Testing/Temporary
case " $* " in
  *" -R "*)
    printf '%s\n' "$*" > "$SCENARIO/rerun.args"
    printf '%s\n' "$ASAN_OPTIONS" > "$SCENARIO/rerun.asan"
    exit "$(cat "$SCENARIO/rerun.status")"
    ;;
esac
cp "$SCENARIO/LastTest.log" Testing/Temporary/LastTest.log
rm -f Testing/Temporary/LastTestsFailed.log
[ -f "$SCENARIO/failed" ] && cp "$SCENARIO/failed" Testing/Temporary/LastTestsFailed.log
exit "$(cat "$SCENARIO/first.status")"
"""


class Script(unittest.TestCase):
    """The script itself, with its build steps and ctest replaced."""

    def run_script(self, log, failed, first, rerun=0):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root)
        scripts, tools, scenario = (os.path.join(root, p) for p in ("repo/scripts", "bin", "scenario"))
        for p in (scripts, tools, scenario):
            os.makedirs(p)
        for name in ("test-sanitize", "sanitize_log.py"):
            shutil.copy(os.path.join(SOURCE, "scripts", name), scripts)

        def put(path, text, executable=False):
            with open(path, "w") as f:
                f.write(text)
            if executable:
                os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

        put(os.path.join(scripts, "setup"), "exit 0\n")
        put(os.path.join(tools, "cmake"), '#!/bin/sh\n[ "$1" = -S ] && mkdir -p "$4"\nexit 0\n', True)
        put(os.path.join(tools, "ctest"), FAKE_CTEST, True)
        put(os.path.join(scenario, "LastTest.log"), log)
        if failed is not None:
            put(os.path.join(scenario, "failed"), failed)
        put(os.path.join(scenario, "first.status"), f"{first}\n")
        put(os.path.join(scenario, "rerun.status"), f"{rerun}\n")
        env = dict(PLAIN_ENV, PATH=tools + os.pathsep + os.environ["PATH"], SCENARIO=scenario, QELVO_JOBS="2")
        run = subprocess.run(["bash", os.path.join(scripts, "test-sanitize")], env=env, capture_output=True, text=True)

        def recorded(name):
            path = os.path.join(scenario, name)
            if not os.path.exists(path):
                return None
            with open(path) as f:
                return f.read().strip()

        return run, recorded("rerun.args"), recorded("rerun.asan")

    def test_a_clean_suite_ends_with_status_zero(self):
        log = section(1, 2, "A.one", "ok\n", True) + section(2, 2, "A.two", "ok\n", True)
        run, rerun, _ = self.run_script(log, None, 0)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIsNone(rerun)
        self.assertIn("test-sanitize: 2 tests ran, 0 retried; clean", run.stdout)

    def test_a_clean_run_ignores_a_failed_list_left_by_an_earlier_run(self):
        log = section(1, 2, "Mmdb.Leaks", LEAK_REPORT, True) + section(2, 2, "Plain.Fails", "ok\n", True)
        run, rerun, _ = self.run_script(log, "1:Mmdb.Leaks\n2:Plain.Fails\n", 0, rerun=8)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIsNone(rerun)
        self.assertIn("test-sanitize: 2 tests ran, 0 retried; clean", run.stdout)

    def test_leaks_echoes_and_tracer_crashes_pass_when_clean_again(self):
        log = (section(1, 4, "A.one", "ok\n", True)
               + section(2, 4, "Mmdb.Leaks", LEAK_REPORT)
               + section(3, 4, "RibbonSnapshot.HelpAndNothingToDraw", ECHOED_LEAK)
               + section(4, 4, "CylinderGL.CapsCloseBothEnds", TRACER_CRASH))
        failed = "2:Mmdb.Leaks\n3:RibbonSnapshot.HelpAndNothingToDraw\n4:CylinderGL.CapsCloseBothEnds\n"
        run, rerun, asan = self.run_script(log, failed, 8, rerun=0)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertIn("-R ^(Mmdb\\.Leaks|RibbonSnapshot\\.HelpAndNothingToDraw|CylinderGL\\.CapsCloseBothEnds)$", rerun)
        self.assertIn("fast_unwind_on_malloc=0", asan)
        self.assertIn("test-sanitize: 4 tests ran, 3 retried; clean", run.stdout)

    def test_a_test_failing_again_fails_the_run(self):
        log = section(1, 1, "CylinderGL.CapsCloseBothEnds", TRACER_CRASH)
        run, rerun, _ = self.run_script(log, "1:CylinderGL.CapsCloseBothEnds\n", 8, rerun=8)
        self.assertEqual(run.returncode, 1)
        self.assertIsNotNone(rerun)
        self.assertIn("test-sanitize: 1 tests ran, 1 retried; FAILED", run.stdout)

    def test_other_findings_and_plain_failures_stand_without_a_rerun(self):
        log = (section(1, 3, "Mmdb.Leaks", LEAK_REPORT)
               + section(2, 3, "Heap.UseAfterFree", USE_AFTER_FREE)
               + section(3, 3, "Plain.Fails", "x.cpp:1: Failure\n"))
        run, rerun, _ = self.run_script(log, "1:Mmdb.Leaks\n2:Heap.UseAfterFree\n3:Plain.Fails\n", 8)
        self.assertEqual(run.returncode, 1)
        self.assertIsNone(rerun)
        self.assertIn("failures that stand: Heap.UseAfterFree Plain.Fails", run.stdout)
        self.assertIn("test-sanitize: 3 tests ran, 0 retried; FAILED", run.stdout)

    def test_a_failed_run_that_names_no_test_fails(self):
        run, rerun, _ = self.run_script(section(1, 1, "A.one", "ok\n", True), None, 8)
        self.assertEqual(run.returncode, 1)
        self.assertIsNone(rerun)
        self.assertIn("FAILED", run.stdout)


if __name__ == "__main__":
    unittest.main()
