#!/usr/bin/env python3
"""scripts/test, scripts/run and scripts/fuzz on small throw-away trees that
hold copies of the real scripts, a CMakeLists.txt of the case and a
setup-deps that installs nothing.

usage: scripts_test.py SOURCE_DIR [unittest options]"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOP = None
SCRIPTS = ["scripts/test", "scripts/run", "scripts/fuzz", "scripts/bench", "scripts/lib/build-modes.sh",
           "cmake/DunsoHelpers.cmake"]


class Tree:
    """A project folder: the real scripts, a stub setup-deps and the files given."""

    def __init__(self, files):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = self.tmp.name
        for rel in SCRIPTS:
            dst = os.path.join(self.root, rel)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copy2(os.path.join(TOP, rel), dst)
        self.write("scripts/setup-deps", "#!/bin/sh\nexit 0\n", mode=0o755)
        for rel, text in files.items():
            self.write(rel, text)

    def write(self, rel, text, mode=0o644):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="ascii") as f:
            f.write(textwrap.dedent(text))
        os.chmod(path, mode)

    def run(self, *argv, timeout=400, env=None):
        env = dict(os.environ, DUNSO_JOBS="2", CCACHE_DISABLE="1", **(env or {}))
        r = subprocess.run([os.path.join(self.root, argv[0])] + list(argv[1:]), cwd=self.root,
                           capture_output=True, text=True, timeout=timeout, env=env,
                           stdin=subprocess.DEVNULL)
        r.last = r.stdout.strip().splitlines()[-1] if r.stdout.strip() else ""
        return r

    def cache(self, folder, name):
        with open(os.path.join(self.root, folder, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.strip().split("=", 1)[1]
        return None

    def close(self):
        self.tmp.cleanup()


def project(tests):
    """A CMake project without code whose tests (when DUNSO_TESTS is on)
    are the given add_test lines."""
    return {"CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\n"
                              "project(t LANGUAGES NONE)\n"
                              "option(DUNSO_TESTS \"\" ON)\n"
                              "if(DUNSO_TESTS)\n  enable_testing()\n" + "".join(
                                  "  %s\n" % t for t in tests) + "endif()\n"}


PASS = "add_test(NAME pass COMMAND true)"
FAIL = "add_test(NAME fail COMMAND false)"
# The ThreadSanitizer mode runs the threaded areas' tests only.
THREADED = "set_tests_properties(pass PROPERTIES LABELS quillet)"
UNTHREADED = "set_tests_properties(fail PROPERTIES LABELS windows)"


class TestScript(unittest.TestCase):
    def check(self, files, argv, status, last):
        tree = Tree(files)
        try:
            r = tree.run(*argv)
            self.assertEqual(r.last, last, r.stdout + r.stderr)
            if status == 0:
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            else:
                self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
            return tree, r
        except BaseException:
            tree.close()
            raise

    def test_the_last_line_and_the_status(self):
        for name, files, argv, status, last in [
            ("one test passes", project([PASS]), ["scripts/test"], 0, "normal: 1 passed, 0 failed"),
            ("a test fails", project([PASS, FAIL]), ["scripts/test"], 1, "normal: 1 passed, 1 failed"),
            ("no tests", project([]), ["scripts/test"], 1, "normal: 0 passed, 1 failed (no tests were found)"),
            ("a build without tests", {"CMakeLists.txt": "cmake_minimum_required(VERSION 3.25)\n"
                                                         "project(t LANGUAGES NONE)\n"},
             ["scripts/test"], 1, "normal: 0 passed, 1 failed (no tests were found)"),
            ("the build fails", {"CMakeLists.txt": "message(FATAL_ERROR broken)\n"}, ["scripts/test"], 1,
             "normal: 0 passed, 1 failed (the build failed)"),
            ("release", project([PASS]), ["scripts/test", "--release"], 0, "release: 1 passed, 0 failed"),
            ("debug", project([PASS]), ["scripts/test", "--debug"], 0, "debug: 1 passed, 0 failed"),
            ("tsan, the threaded areas only", project([PASS, THREADED, FAIL, UNTHREADED]),
             ["scripts/test", "--tsan"], 0, "tsan: 1 passed, 0 failed"),
            ("tsan without threaded tests", project([PASS]), ["scripts/test", "--tsan"], 1,
             "tsan: 0 passed, 1 failed (no tests were found)"),
        ]:
            with self.subTest(name):
                tree, _ = self.check(files, argv, status, last)
                tree.close()

    def test_each_mode_has_its_folder_and_build_type(self):
        tree = Tree(project([PASS, THREADED]))
        try:
            for argv, folder, build_type in [(["scripts/test"], "build", "RelWithDebInfo"),
                                             (["scripts/test", "--release"], "build-rel", "Release"),
                                             (["scripts/test", "--debug"], "build-debug", "Debug"),
                                             (["scripts/test", "--tsan"], "build-tsan", "RelWithDebInfo")]:
                with self.subTest(argv=argv):
                    self.assertEqual(tree.run(*argv).returncode, 0)
                    self.assertEqual(tree.cache(folder, "CMAKE_BUILD_TYPE"), build_type)
            self.assertEqual(tree.cache("build-tsan", "DUNSO_TSAN"), "ON")
            r = tree.run("scripts/test", "--fast")
            self.assertEqual(r.returncode, 2)
            self.assertIn("usage: scripts/test", r.stderr)
        finally:
            tree.close()

    def test_run_and_test_share_one_build_and_never_undo_each_other(self):
        tree = Tree(project([PASS]))
        try:
            # A folder left configured without tests gets them back.
            subprocess.run(["cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DDUNSO_TESTS=OFF"],
                           cwd=tree.root, check=True, capture_output=True)
            r = tree.run("scripts/run")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("the chat-room client is not built yet", r.stdout)
            self.assertEqual(tree.cache("build", "DUNSO_TESTS"), "ON")
            r = tree.run("scripts/test")
            self.assertEqual(r.last, "normal: 1 passed, 0 failed", r.stdout + r.stderr)
            r = tree.run("scripts/run")
            self.assertEqual(r.returncode, 0, r.stderr)
            r = tree.run("scripts/test")
            self.assertEqual(r.last, "normal: 1 passed, 0 failed", r.stdout + r.stderr)
            self.assertEqual(tree.cache("build", "CMAKE_BUILD_TYPE"), "RelWithDebInfo")
        finally:
            tree.close()


    def test_a_second_run_skips_the_checks_until_something_they_read_changes(self):
        tree = Tree(project([PASS]))
        try:
            # A setup-deps that counts its runs.
            tree.write("scripts/setup-deps", "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/../setup-deps.count\"\n",
                       mode=0o755)
            tree.write("scripts/deps/base.txt", "cmake\n")

            def runs():
                path = os.path.join(tree.root, "setup-deps.count")
                return len(open(path).read().split()) if os.path.exists(path) else 0
            r = tree.run("scripts/run")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("run: checking the system packages", r.stdout)
            self.assertIn("run: configuring the build in build", r.stdout)
            self.assertEqual(runs(), 1)
            r = tree.run("scripts/run")
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("run: packages and configuration unchanged since the last run", r.stdout)
            self.assertEqual(runs(), 1)
            # A package list changed: checked and configured again.
            tree.write("scripts/deps/base.txt", "cmake\nninja-build\n")
            r = tree.run("scripts/run")
            self.assertIn("run: checking the system packages", r.stdout)
            self.assertEqual(runs(), 2)
            # Configured by hand in between: configured again, tests back on.
            subprocess.run(["cmake", "-S", ".", "-B", "build", "-G", "Ninja", "-DDUNSO_TESTS=OFF"],
                           cwd=tree.root, check=True, capture_output=True)
            r = tree.run("scripts/run")
            self.assertIn("run: configuring the build in build", r.stdout)
            self.assertEqual(tree.cache("build", "DUNSO_TESTS"), "ON")
        finally:
            tree.close()


# Fuzz targets that each find one kind of fault on the seed in their corpus
# (fuzz/corpus/NAME/seed), and one that finds nothing.
FUZZ_TREE = {
    "CMakeLists.txt": """\
        cmake_minimum_required(VERSION 3.25)
        project(t CXX)
        list(APPEND CMAKE_MODULE_PATH ${CMAKE_SOURCE_DIR}/cmake)
        include(DunsoHelpers)
        option(DUNSO_FUZZ "" OFF)
        option(ONLY_CLEAN "" OFF)
        if(DUNSO_FUZZ)
          add_subdirectory(fuzz)
        endif()
        """,
    "fuzz/CMakeLists.txt": """\
        dunso_fuzz(fuzz_clean SOURCES clean.cpp)
        if(NOT ONLY_CLEAN)
          foreach(kind ub oom leak)
            dunso_fuzz(fuzz_${kind} SOURCES ${kind}.cpp)
          endforeach()
          # Undefined behaviour that is reported and run past.
          dunso_fuzz(fuzz_ubsoft SOURCES ub.cpp)
          target_compile_options(fuzz_ubsoft PRIVATE -fsanitize-recover=undefined)
        endif()
        """,
    "fuzz/clean.cpp": """\
        #include <cstddef>
        #include <cstdint>
        extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
        """,
    "fuzz/ub.cpp": """\
        #include <climits>
        #include <cstddef>
        #include <cstdint>
        volatile int sink;
        extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
          volatile int big = INT_MAX;
          if (size > 0 && data[0] == 'S') sink = big + static_cast<int>(size);  // signed overflow
          return 0;
        }
        """,
    "fuzz/oom.cpp": """\
        #include <cstddef>
        #include <cstdint>
        #include <cstdlib>
        void* volatile sink;
        extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
          if (size > 0 && data[0] == 'S') {
            sink = std::malloc(std::size_t{1536} << 20);  // past the limit the test sets
            std::free(sink);
          }
          return 0;
        }
        """,
    "fuzz/leak.cpp": """\
        #include <cstddef>
        #include <cstdint>
        void* volatile sink;
        extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
          if (size > 0 && data[0] == 'S') sink = new char[64];  // never freed
          return 0;
        }
        """,
}
for _kind in ("ub", "oom", "leak", "ubsoft"):
    FUZZ_TREE["fuzz/corpus/fuzz_%s/seed" % _kind] = "S"


class FuzzScript(unittest.TestCase):
    def test_every_kind_of_report_fails_the_run_and_is_printed(self):
        tree = Tree(FUZZ_TREE)
        try:
            r = tree.run("scripts/fuzz", "2", env={"DUNSO_FUZZ_FLAGS": "-malloc_limit_mb=1024"})
            out = r.stdout
            self.assertNotEqual(r.returncode, 0, out + r.stderr)
            self.assertEqual(r.last, "fuzz: 4 of 5 targets failed: fuzz_leak fuzz_oom fuzz_ub fuzz_ubsoft", out)
            self.assertIn("ok     fuzz_clean: Done", out)
            for name, says in [("fuzz_ub", "runtime error: signed integer overflow"),
                               ("fuzz_ubsoft", "runtime error: signed integer overflow"),
                               ("fuzz_oom", "ERROR: libFuzzer: out-of-memory (malloc(1610612736))"),
                               ("fuzz_leak", "ERROR: LeakSanitizer: detected memory leaks")]:
                with self.subTest(name):
                    report = out.split("FAILED %s: " % name, 1)[1].split("\nok ", 1)[0].split("\nFAILED ", 1)[0]
                    self.assertIn(says, report)
            # The inputs that stopped a target are kept to replay.
            kept = os.listdir(os.path.join(tree.root, "build-fuzz", "artifacts"))
            for name in ("fuzz_ub", "fuzz_oom", "fuzz_leak"):
                self.assertTrue(any(k.startswith(name + "-") for k in kept), kept)
        finally:
            tree.close()

    def test_a_clean_run_passes(self):
        tree = Tree(FUZZ_TREE)
        try:
            subprocess.run(["cmake", "-S", ".", "-B", "build-fuzz", "-G", "Ninja", "-DONLY_CLEAN=ON"], cwd=tree.root,
                           check=True, capture_output=True, env=dict(os.environ, CC="clang", CXX="clang++"))
            r = tree.run("scripts/fuzz", "1")
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(r.last, "fuzz: 1 targets ran clean")
        finally:
            tree.close()


def bench_project(programs, listed):
    """A project whose Release build puts the given shell programs in
    build-bench/bench and lists the names in `listed` as its benchmarks."""
    lines = ["cmake_minimum_required(VERSION 3.25)", "project(t LANGUAGES NONE)"]
    for name, body in programs.items():
        lines.append('file(WRITE ${CMAKE_BINARY_DIR}/bench/%s "#!/bin/sh\\n%s\\n")' % (name, body))
        lines.append("file(CHMOD ${CMAKE_BINARY_DIR}/bench/%s FILE_PERMISSIONS OWNER_READ OWNER_WRITE "
                     "OWNER_EXECUTE)" % name)
    lines.append('file(WRITE ${CMAKE_BINARY_DIR}/bench/benchmarks.txt "%s")' % "".join(
        "${CMAKE_BINARY_DIR}/bench/%s\\n" % n for n in listed))
    return {"CMakeLists.txt": "\n".join(lines) + "\n"}


class BenchScript(unittest.TestCase):
    def run_bench(self, programs, listed):
        tree = Tree(bench_project(programs, listed))
        try:
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            r = subprocess.run([os.path.join(tree.root, "scripts/bench")], cwd=tree.root, capture_output=True,
                               text=True, timeout=400, env=env, stdin=subprocess.DEVNULL)
            return r, r.stdout.split("== ratios\n", 1)[-1]
        finally:
            tree.close()

    def test_a_failing_benchmark_is_listed_after_every_ratio_and_fails_the_run(self):
        r, tail = self.run_bench({
            "bench_a": "echo ratio a_first 1.10",
            "bench_b": "echo ratio b_partial 2.00; echo cannot open display >&2; exit 3",
            "bench_c": "printf '\\\\033[0mratio c_last 0.50\\\\n'",
            # A helper that another benchmark launches: named like one but not
            # listed, it must not run (it would fail without its arguments).
            "bench_helper": "echo ratio helper_ran 9.99; exit 1",
        }, ["bench_b", "bench_c", "bench_a"])
        out = r.stdout + r.stderr
        self.assertNotEqual(r.returncode, 0, out)
        self.assertEqual(tail.splitlines(), ["ratio a_first 1.10", "ratio b_partial 2.00", "ratio c_last 0.50",
                                             "== failed", "bench_b (status 3)"], out)
        self.assertNotIn("helper_ran", out)

    def test_a_benchmark_skipped_with_an_error_fails_the_run(self):
        # Google Benchmark ends with status 0 when a benchmark was skipped
        # with an error; the ratio it would have given is simply missing.
        r, tail = self.run_bench({
            "bench_a": "echo ratio a_first 1.10",
            "bench_x": "echo 'BM_X/manual_time ERROR OCCURRED: no X display'; echo ratio x_other 0.90",
        }, ["bench_a", "bench_x"])
        out = r.stdout + r.stderr
        self.assertEqual(r.returncode, 1, out)
        self.assertEqual(tail.splitlines(), ["ratio a_first 1.10", "ratio x_other 0.90", "== failed",
                                             "bench_x (ERROR OCCURRED: no X display)"], out)

    def test_all_passing_and_a_listed_program_not_built(self):
        for name, listed, status, last in [
            ("all pass", ["bench_a"], 0, "ratio a_first 1.10"),
            ("one not built", ["bench_a", "bench_gone"], 1, "bench_gone (not built)"),
        ]:
            with self.subTest(name):
                r, tail = self.run_bench({"bench_a": "echo ratio a_first 1.10"}, listed)
                self.assertEqual(r.returncode, status, r.stdout + r.stderr)
                self.assertEqual(tail.splitlines()[-1], last, r.stdout)
                self.assertIn("ratio a_first 1.10", tail)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    TOP = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
