#!/usr/bin/env python3
"""tools/bench/bench-table.py over stand-in benchmark programs.

Each stand-in is a small script that answers as a Google Benchmark program
does with --benchmark_out=FILE --benchmark_out_format=json; a temporary build folder lists them in
bench/programs.txt.
"""

import importlib.util
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QM_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))))
TABLE = os.path.join(SOURCE, "tools", "bench", "bench-table.py")

table_module = importlib.util.spec_from_file_location("bench_table", TABLE)
bench_table = importlib.util.module_from_spec(table_module)
table_module.loader.exec_module(bench_table)


def result(name, time, unit="ns", **extra):
    return dict(name=name, run_type="iteration", real_time=time, cpu_time=time, time_unit=unit, **extra)


class BenchTableTest(unittest.TestCase):
    def setUp(self):
        self.build = tempfile.mkdtemp(prefix="qm-bench-table-")
        os.makedirs(os.path.join(self.build, "bench"))
        self.programs = []

    def tearDown(self):
        shutil.rmtree(self.build)

    def program(self, name, results, status=0, stderr=""):
        path = os.path.join(self.build, "bench", name)
        report = json.dumps({"context": {}, "benchmarks": results})
        # The console shows something else; the report goes to --benchmark_out.
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"#!{sys.executable}\nimport sys\n"
                    f"assert '--benchmark_out_format=json' in sys.argv\n"
                    f"out = next(a.split('=', 1)[1] for a in sys.argv if a.startswith('--benchmark_out='))\n"
                    f"open(out, 'w').write({report!r})\n"
                    f"print('Benchmark  Time')\nsys.stderr.write({stderr!r})\nsys.exit({status})\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        self.programs.append(path)
        with open(os.path.join(self.build, "bench", "programs.txt"), "w", encoding="utf-8") as f:
            f.write("".join(p + "\n" for p in self.programs))

    def run_table(self, *arguments):
        done = subprocess.run([sys.executable, TABLE, "--build", self.build, *arguments], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr

    def test_pairs_by_the_part_that_says_ours(self):
        times = {"BM_A/ours": 1, "BM_A/lua": 2, "BM_A/toml": 4, "BM_B/ours/64": 1, "BM_B/pixman/64": 1,
                 "BM_B/pixman/128": 1, "BM_C/ours_decor/warm": 1, "BM_C/freetype/warm": 1, "BM_C/freetype/cold": 1,
                 "BM_D/ours/10000": 1, "BM_E/plain": 1, "BM_ReaderWait/story_layer/iterations:3/manual_time": 3,
                 "BM_ReaderWait/idle_scene/iterations:3/manual_time": 1, "BM_F/ours/min_time:2.000": 1,
                 "BM_F/lua/min_time:2.000": 1, "BM_G/ours_open/iterations:1/real_time": 1,
                 "BM_G/idle/iterations:180/real_time": 1, "BM_H/ours/0": 1, "BM_H/pixman": 1,
                 "BM_ColorMap/ours_avx2/60": 1, "BM_Frame/memcpy": 1}
        self.assertEqual(sorted(bench_table.pairs_of(times)), sorted([
            ("BM_A/ours", "BM_A/lua"), ("BM_A/ours", "BM_A/toml"), ("BM_B/ours/64", "BM_B/pixman/64"),
            ("BM_C/ours_decor/warm", "BM_C/freetype/warm"), ("BM_D/ours/10000", None),
            ("BM_ReaderWait/story_layer/iterations:3/manual_time", "BM_ReaderWait/idle_scene/iterations:3/manual_time"),
            ("BM_F/ours/min_time:2.000", "BM_F/lua/min_time:2.000"),
            ("BM_G/ours_open/iterations:1/real_time", "BM_G/idle/iterations:180/real_time"),
            ("BM_H/ours/0", "BM_H/pixman"), ("BM_ColorMap/ours_avx2/60", "BM_Frame/memcpy")]))

    def test_table_shows_each_ratio_in_one_unit(self):
        self.program("bench_one", [result("BM_A/ours", 3, "ms"), result("BM_A/lua", 1500, "us"),
                                   result("BM_Solo/ours", 5)])
        status, output = self.run_table()
        self.assertEqual(status, 0, output)
        row = next(line for line in output.splitlines() if line.startswith("bench_one BM_A/ours"))
        self.assertEqual(row.split()[-1], "2.00", output)
        self.assertIn("BM_Solo/ours", output.split("ours with no peer:")[1], output)

    def test_dialog_loops_compare_their_frame_counter(self):
        # A whole session of 180 frames beside one idle frame: the times differ
        # 180-fold, the processor time per frame is what compares.
        self.program("bench_dialogs", [
            result("BM_DialogLoop/ours_widget_list_open/iterations:1/real_time", 3000, "ms", cpu_per_frame_pct=6.0),
            result("BM_DialogLoop/engine_idle/iterations:180/real_time", 16.7, "ms", cpu_per_frame_pct=2.0)])
        status, output = self.run_table()
        self.assertEqual(status, 0, output)
        row = next(line for line in output.splitlines() if line.startswith("bench_dialogs BM_DialogLoop/ours"))
        self.assertEqual(row.split()[-5:], ["6", "%", "2", "%", "3.00"], output)

    def test_check_fails_on_each_kind_of_fault(self):
        self.program("bench_good", [result("BM_A/ours", 1), result("BM_A/lua", 1)])
        self.program("bench_error", [result("BM_A/ours", 1, error_occurred=True, error_message="the replay showed an error box")])
        self.program("bench_box", [result("BM_A/ours", 1)], stderr="[message box] Internal Error\ntext\n")
        self.program("bench_status", [result("BM_A/ours", 1)], status=3)
        status, output = self.run_table("--check")
        self.assertEqual(status, 1, output)
        self.assertIn("ok     bench_good", output)
        for program, reason in [("bench_error", "the replay showed an error box"), ("bench_box", "error box: Internal Error"),
                                ("bench_status", "exit status 3")]:
            self.assertRegex(output, f"FAILED {program} [^\\n]*:\\n(    [^\\n]*\\n)*    [^\\n]*{reason}")
        self.assertIn("3 of 4 benchmark programs failed", output)

    def test_check_passes_a_tiny_minimum_time(self):
        path = os.path.join(self.build, "bench", "bench_time")
        with open(path, "w", encoding="utf-8") as f:
            f.write(f"#!{sys.executable}\nimport json, sys\n"
                    "ok = '--benchmark_min_time=0.01' in sys.argv\n"
                    "out = next(a.split('=', 1)[1] for a in sys.argv if a.startswith('--benchmark_out='))\n"
                    "open(out, 'w').write(json.dumps({'benchmarks': [{'name': 'BM_A/ours', 'run_type': 'iteration',"
                    " 'real_time': 1, 'time_unit': 'ns', 'error_occurred': not ok, 'error_message': ' '.join(sys.argv)}]}))\n")
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        with open(os.path.join(self.build, "bench", "programs.txt"), "w", encoding="utf-8") as f:
            f.write(path + "\n")
        status, output = self.run_table("--check")
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
