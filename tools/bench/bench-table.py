#!/usr/bin/env python3
"""Runs every benchmark program of a build folder and shows each ours/peer pair.

The programs are the ones the build folder lists in bench/programs.txt (a
folder configured with -DQM_BUILD_BENCH=ON; `make bench-check` and
`make bench-table` configure build/bench, a Release folder). Each program
runs once, headless, writing its results as JSON to a file of their own
(--benchmark_out: programs with a main of their own keep their console).

A benchmark's name says whose code it measures: one part of it (after the
first) is "ours" or starts with "ours_" (BM_Thumbnail/ours,
BM_TextPage/ours_decor/warm), and its peers are the benchmarks whose names
are the same but for that part (BM_Thumbnail/pixman, BM_TextPage/freetype/warm),
or, with none such, the peer that takes no argument (BM_RuleFadeColor/pixman
beside BM_RuleFadeColor/ours/0). The parts the library adds for a
benchmark's settings (iterations:3, min_time:2.000, real_time) do not count.
A few pairs are named otherwise and are listed in PEERS below. The table
has a row per pair: the two times per iteration (or the counter COUNTERS
names for the pair's family) and the ratio ours/peer,
measured in the same run; "ours" rows with no peer follow without a ratio.

  --check      a tiny minimum time (--min-time, 0.01 s): only that every
               benchmark runs. Fails on a program that ends with a non-zero
               status or prints no results, on any benchmark that reports
               an error (SkipWithError), and on an error box a program
               shows (a "[message box]" line on its standard error).
  --min-time S the minimum time of each benchmark (default: each program's
               own, 0.5 s unless a benchmark sets its own); benchmarks that
               set their own keep it in every mode.
  --filter RE  only benchmarks whose names match (--benchmark_filter)
  --level L    the vector level the programs run at, at most: avx512, avx2,
               sse2, or plain (scalar) for the plain loops; set as QM_SIMD,
               which a program refuses to start with for any other value.
               Without it, the processor's best (or QM_SIMD as already set).
  PROGRAM...   only these programs (their file names, e.g. bench_scenes)

Exit status: 0 when every program ran without an error, 1 otherwise.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

# Peers not named by the rule: a benchmark's name (without its settings),
# or its first part for the whole family, and the name of its peer.
PEERS = {
    "BM_ReaderWait/story_layer": "BM_ReaderWait/idle_scene",  # the story layer waiting beside the idle scene
    "BM_ColorMap": "BM_Frame/memcpy",  # a colour-mapped frame beside copying the frame
}
# Families whose iterations measure different amounts (a whole dialog
# session beside one idle frame): they are set side by side on a counter
# both report instead of their times.
COUNTERS = {
    "BM_DialogLoop": "cpu_per_frame_pct",  # processor time of a frame, in % of the frame's length
}
SETTING = re.compile(r"(iterations|min_time|min_warmup_time|repeats|threads|real_time|manual_time|process_time)(:|$)")


def read_programs(build):
    listing = os.path.join(build, "bench", "programs.txt")
    if not os.path.isfile(listing):
        sys.exit(f"{listing} is missing: configure {build} with -DQM_BUILD_BENCH=ON and build bench_programs")
    with open(listing, encoding="utf-8") as f:
        return [line.strip() for line in f if line.strip()]


# The values QM_SIMD takes (src/graphics/pixel/PixelPaths.h).
LEVELS = ("avx512", "avx2", "sse2", "plain", "scalar")


def run_program(path, min_time, name_filter, level):
    """(results, problems, seconds) of one run of the program at `path`."""
    report = tempfile.NamedTemporaryFile(prefix="qm-bench-", suffix=".json", delete=False)
    report.close()
    command = [path, f"--benchmark_out={report.name}", "--benchmark_out_format=json"]
    if min_time is not None:
        command.append(f"--benchmark_min_time={min_time}")
    if name_filter:
        command.append(f"--benchmark_filter={name_filter}")
    environment = dict(os.environ, QM_HEADLESS="1", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    if level:
        environment["QM_SIMD"] = level
    started = time.monotonic()
    done = subprocess.run(command, cwd=os.path.dirname(path), env=environment, capture_output=True, text=True,
                          errors="replace")
    seconds = time.monotonic() - started
    problems = []
    if done.returncode != 0:
        problems.append(f"exit status {done.returncode}")
    for line in done.stderr.splitlines():
        if line.startswith("[message box]"):
            problems.append(f"error box: {line[len('[message box]'):].strip()}")
    try:
        with open(report.name, encoding="utf-8") as f:
            results = json.load(f).get("benchmarks", [])
    except ValueError:
        results = []
        problems.append("no results (the program wrote no JSON report)")
    finally:
        os.unlink(report.name)
    for result in results:
        if result.get("error_occurred"):
            problems.append(f"{result.get('name')}: {result.get('error_message', 'error')}")
    if problems and done.stderr.strip():
        problems.append("standard error ends:\n      " + "\n      ".join(done.stderr.strip().splitlines()[-8:]))
    return [r for r in results if r.get("run_type", "iteration") == "iteration" and not r.get("error_occurred")], \
        problems, seconds


NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def measure(result):
    """(value, shown) of one result: its time per iteration, or its family's counter."""
    counter = COUNTERS.get(result["name"].split("/")[0])
    if counter and counter in result:
        return result[counter], f"{result[counter]:.3g} %"
    ns = result["real_time"] * NANOSECONDS.get(result.get("time_unit", "ns"), 1.0)
    return ns, shown(ns)


def is_ours(part):
    return part == "ours" or part.startswith("ours_")


def without_settings(name):
    return "/".join(part for part in name.split("/") if not SETTING.match(part))


def pairs_of(times):
    """[(ours, peer or None)] over the names of one program's results."""
    named = {without_settings(name): name for name in times}
    rows = []
    for name in times:
        parts = without_settings(name).split("/")
        special = PEERS.get("/".join(parts)) or PEERS.get(parts[0])
        where = next((i for i in range(1, len(parts)) if is_ours(parts[i])), None)
        if special is None and where is None:
            continue
        peers = []
        if special is not None:
            peers = [named[special]] if special in named else []
        else:
            def peer_part(other):
                return len(other) > where and not is_ours(other[where]) and other[:where] == parts[:where]
            others = [(base.split("/"), full) for base, full in named.items()]
            peers = [full for other, full in others if len(other) == len(parts) and peer_part(other)
                     and other[where + 1:] == parts[where + 1:]]
            if not peers:
                peers = [full for other, full in others if len(other) == where + 1 and peer_part(other)]
        rows += [(name, peer) for peer in peers] or [(name, None)]
    return rows


def shown(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))), "build", "bench"))
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--min-time", type=float)
    parser.add_argument("--filter")
    parser.add_argument("--level", choices=LEVELS)
    parser.add_argument("programs", nargs="*")
    args = parser.parse_args()
    min_time = args.min_time if args.min_time is not None else (0.01 if args.check else None)

    programs = read_programs(args.build)
    if args.programs:
        wanted = set(args.programs)
        unknown = wanted - {os.path.basename(p) for p in programs}
        if unknown:
            sys.exit(f"no such benchmark program: {', '.join(sorted(unknown))}")
        programs = [p for p in programs if os.path.basename(p) in wanted]

    failed, table, unpaired = [], [], []
    for path in programs:
        program = os.path.basename(path)
        if not os.access(path, os.X_OK):
            failed.append(program)
            print(f"FAILED {program}: {path} is not built", flush=True)
            continue
        results, problems, seconds = run_program(path, min_time, args.filter, args.level)
        if problems:
            failed.append(program)
            print(f"FAILED {program} ({seconds:.1f} s):", flush=True)
            for problem in problems:
                print(f"    {problem}", flush=True)
        else:
            print(f"ok     {program}: {len(results)} benchmarks, {seconds:.1f} s", flush=True)
        times = {r["name"]: measure(r) for r in results}
        for ours, peer in pairs_of(times):
            if peer is None:
                unpaired.append((program, ours, times[ours]))
            else:
                table.append((program, ours, peer, times[ours], times[peer]))

    if not args.check:
        width = max([len(f"{p} {o}") for p, o, *_ in table] + [20])
        peer_width = max([len(r[2]) for r in table] + [4])
        level = args.level or os.environ.get("QM_SIMD") or "the processor's best"
        print(f"\nvector level: {level}")
        print(f"{'program benchmark':<{width}}  {'peer':<{peer_width}}  {'ours':>9}  {'peer':>9}  ours/peer")
        for program, ours, peer, (ours_value, ours_text), (peer_value, peer_text) in table:
            ratio = f"{ours_value / peer_value:.2f}" if peer_value > 0 else "-"
            print(f"{program + ' ' + ours:<{width}}  {peer:<{peer_width}}  {ours_text:>9}  {peer_text:>9}  {ratio:>9}")
        if unpaired:
            print("\nours with no peer:")
            for program, ours, (_, ours_text) in unpaired:
                print(f"{program + ' ' + ours:<{width}}  {ours_text:>9}")
    if failed:
        print(f"\n{len(failed)} of {len(programs)} benchmark programs failed: {' '.join(failed)}")
        return 1
    print(f"\nall {len(programs)} benchmark programs ran")
    return 0


if __name__ == "__main__":
    sys.exit(main())
