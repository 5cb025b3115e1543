#!/usr/bin/env python3
"""The sample game with a thousand more cities reaches its strategy phase.

A copy of the sample data gets COUNT more cities of nobody's, at seeded
places over the map (some on one place, some in one row or column), and
quenmarch-script plays it from the title into the first strategy phase
(the keys of MapFlagKeysInput.txt up to there) with a low step limit: no
update, and no function call, may run more than STEPS statements, where
the default is 100,000,000. The map's flag arrows were searched from every
flag over every flag, a call per flag and arrow that went through every
flag to find each one: with a thousand cities the endless-loop box, long
after minutes. The arrows the map traces are compared with the same rule
run here over every pair of flags.

Environment: QM_TOOL (quenmarch-script), QM_DATA (the sample data folder),
QM_INPUT (MapFlagKeysInput.txt), QM_WORK (a folder of its own).
"""

import os
import random
import re
import shutil
import subprocess
import sys
import unittest

COUNT = 1000
STEPS = 200000
LAST_FRAME = 2700
COUNTRIES = ["ジパング_奥州", "赤国", "青国", "緑国", "無所属"]


def read_cp932(path):
    with open(path, "rb") as f:
        return f.read().decode("cp932")


def append_cp932(path, lines):
    with open(path, "ab") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp932"))


def places(count, seed):
    """Seeded places; every tenth repeats one before it, every seventh shares a row or column."""
    generator = random.Random(seed)
    chosen = []
    for i in range(count):
        if chosen and i % 10 == 9:
            chosen.append(chosen[generator.randrange(len(chosen))])
        elif chosen and i % 7 == 6:
            x, y = chosen[generator.randrange(len(chosen))]
            chosen.append((x, generator.randrange(40, 640)) if i % 2 else (generator.randrange(0, 1150), y))
        else:
            chosen.append((generator.randrange(0, 1150), generator.randrange(40, 640)))
    return chosen


def arrow(flags, k, direction):
    """The map's rule: the nearest flag in the arrow's direction, no more aside than ahead, a step aside
    counting twice; of two as near the first; None for none."""
    x, y = flags[k][1]
    best, best_score = None, 0
    for j, (_, (fx, fy)) in enumerate(flags):
        dx, dy = fx - x, fy - y
        ahead, aside = [(dx, dy), (-dx, dy), (-dy, dx), (dy, dx)][direction]
        aside = abs(aside)
        if j != k and ahead > 0 and aside <= ahead:
            score = ahead + 2 * aside
            if best is None or score < best_score:
                best, best_score = j, score
    return best


class ManyCitiesTest(unittest.TestCase):
    def test_strategy_phase_with_a_thousand_more_cities(self):
        work = os.environ["QM_WORK"]
        shutil.rmtree(work, ignore_errors=True)
        data = os.path.join(work, "data")
        shutil.copytree(os.environ["QM_DATA"], data)
        define = os.path.join(data, "ZELGame", "Define")
        added = places(COUNT, 92)
        ids = [f"C{i:04d}" for i in range(COUNT)]
        append_cp932(os.path.join(define, "Spot.txt"),
                     [f'spot id = "{i}", 名前 = "{i}", 地域 = "北部", 種類 = "村", 背景 = "平原", シンボル = @Village(), '
                      f'x = {x}, y = {y}, 可視 = true, グループ = "東方"' for i, (x, y) in zip(ids, added)])
        append_cp932(os.path.join(define, "City.txt"),
                     [f'city id = "{i}", スポット = "[ID]", 所属 = "無所属", 資金 = 10, 戦場 = "草原"' for i in ids])
        with open(os.environ["QM_INPUT"], encoding="utf-8") as f:
            keys = [line for line in f if re.match(r"\d+ ", line) and int(line.split()[0]) < LAST_FRAME - 40]
        with open(os.path.join(work, "input.txt"), "w", encoding="utf-8") as f:
            f.writelines(keys)
        user = os.path.join(work, "user")
        os.makedirs(user)
        environment = dict(os.environ, XDG_DATA_HOME=user, QM_HEADLESS="1", SDL_VIDEODRIVER="dummy",
                           SDL_AUDIODRIVER="dummy")
        run = subprocess.run([os.environ["QM_TOOL"], "--stage", "--game", "--trace", "--frames", str(LAST_FRAME),
                              "--frame-ms", "16", "--step-limit", str(STEPS), "--input", os.path.join(work, "input.txt"),
                              data, "ZELSysMain/Script/Title.txt"],
                             env=environment, capture_output=True)
        output = run.stdout.decode("utf-8", "replace")
        errors = run.stderr.decode("utf-8", "replace")
        self.assertEqual(run.returncode, 0, errors[-3000:])
        self.assertNotIn("[message box]", errors, errors[-3000:])
        lines = output.splitlines()
        prefix = "map: flag arrows (left, right, up, down): "
        tables = [i for i, line in enumerate(lines) if line.startswith(prefix)]
        self.assertTrue(tables, "no strategy phase: " + "\n".join(lines[-20:]))
        self.assertIn("Map autosave", lines[tables[0]:], "no strategy phase after the arrows")

        # Every visible city's flag in the map's order, by its shown name, at its spot's place.
        spots = {}
        for line in read_cp932(os.path.join(define, "Spot.txt")).splitlines():
            match = re.match(r'spot id = "([^"]*)", 名前 = "([^"]*)".*\bx = (-?\d+), y = (-?\d+)', line)
            if match:
                name = match.group(1) if match.group(2) == "[ID]" else match.group(2)
                spots[match.group(1)] = (name, (int(match.group(3)), int(match.group(4))))
        entries = [entry.split(":") for entry in lines[tables[0]][len(prefix):].split(" ")]
        self.assertEqual(len(entries), 8 + COUNT)
        cities = {}
        for line in read_cp932(os.path.join(define, "City.txt")).splitlines():
            match = re.match(r'city id = "([^"]*)", スポット = "([^"]*)"', line)
            if match:
                spot = match.group(1) if match.group(2) == "[ID]" else match.group(2)
                name, place = spots[spot]
                cities[name] = place
        flags = [(name, cities[name]) for name, _ in entries]
        for k, (name, arrows) in enumerate(entries):
            expected = []
            for direction in (1, 0, 2, 3):  # the trace's order: left, right, up, down
                j = arrow(flags, k, direction)
                expected.append("-" if j is None else flags[j][0])
            self.assertEqual(arrows.split(","), expected, f"flag {k} ({name} at {flags[k][1]})")


if __name__ == "__main__":
    unittest.main(verbosity=2)
