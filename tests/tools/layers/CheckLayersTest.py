#!/usr/bin/env python3
"""The layer check on copies of the tree with seeded faults.

Each case copies ARCHITECTURE.md and src/ into a temporary folder, seeds one
fault into a real file and demands that the check fails and names the file
and line of the fault. The unseeded copy must pass, so a seeded fault is
the only reason for a failure.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QM_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))))
CHECK = os.path.join(SOURCE, "tools", "layers", "check-layers.py")


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qm-layers-")
        shutil.copy(os.path.join(SOURCE, "ARCHITECTURE.md"), self.root)
        shutil.copytree(os.path.join(SOURCE, "src"), os.path.join(self.root, "src"),
                        ignore=shutil.ignore_patterns("*.o", "*.a"))

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_check(self):
        result = subprocess.run([sys.executable, CHECK, "--root", self.root],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def append_line(self, path, text):
        """Appends `text` as a new last line of `path`; answers its line number."""
        full = os.path.join(self.root, path)
        with open(full, encoding="utf-8") as f:
            lines = f.read().splitlines()
        lines.append(text)
        with open(full, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        return len(lines)

    def add_dep(self, lists, dep):
        full = os.path.join(self.root, lists)
        with open(full, encoding="utf-8") as f:
            text = f.read()
        text = text.replace(" DEPS ", f" DEPS {dep} ", 1)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def failing_lines(self, output):
        return [line for line in output.splitlines() if not line.startswith(("known ", "    key:"))]

    def test_unseeded_copy_passes(self):
        status, output = self.run_check()
        self.assertEqual(status, 0, output)

    def test_upward_include_names_file_and_line(self):
        # The file pictures read through may not know the stage.
        line = self.append_line("src/graphics/image/CImage.cpp", '#include "stage/CStage.h"')
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        wanted = f'src/graphics/image/CImage.cpp:{line}: upward include "stage/CStage.h"'
        self.assertTrue(any(l.startswith(wanted) for l in self.failing_lines(output)), output)

    def test_game_layers_keep_their_inner_order(self):
        # Inside the game: the scenes' base below the adventure layer, the
        # adventure layer below the map and the battle scene.
        for path, header, own, other in [
                ("src/game/scenes/CTitleScene.cpp", "game/adventure/player/CAdvGamePlayer.h",
                 "game-scenes", "game-adventure"),
                ("src/game/adventure/player/CAdvGamePlayer.cpp", "game/scenes/map/CMapScene.h",
                 "game-adventure", "game-screens"),
                ("src/game/adventure/control/CAdvLayer.cpp", "game/battle/scene/CBattleScene.h",
                 "game-adventure", "game-screens"),
                ("src/game/api/GameModule.cpp", "game/battle/BattleErrors.h", "game-api", "game-battle"),
                ("src/game/adventure/definitions/AdvLookups.cpp", "game/api/GameDataContext.h",
                 "game-story-defs", "game-api")]:
            with self.subTest(path=path):
                full = os.path.join(self.root, path)
                with open(full, encoding="utf-8") as f:
                    original = f.read()
                try:
                    line = self.append_line(path, f'#include "{header}"')
                    status, output = self.run_check()
                    self.assertEqual(status, 1, output)
                    wanted = f'{path}:{line}: upward include "{header}": {own} '
                    self.assertTrue(any(l.startswith(wanted) and f"must not use {other} " in l
                                        for l in self.failing_lines(output)), output)
                finally:
                    with open(full, "w", encoding="utf-8") as f:
                        f.write(original)

    def test_undeclared_library_names_file_and_line(self):
        # Same layer, so not upward, but qm_wipe does not list qm_text.
        line = self.append_line("src/graphics/wipe/ShapeWipes.cpp", '#include "graphics/text/CFont.h"')
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        wanted = f"src/graphics/wipe/ShapeWipes.cpp:{line}: qm_wipe includes from qm_text but does not list it"
        self.assertTrue(any(l.startswith(wanted) for l in self.failing_lines(output)), output)

    def test_unused_declaration_names_the_lists_file(self):
        self.add_dep("src/graphics/wipe/CMakeLists.txt", "qm_text")
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        wanted = "src/graphics/wipe/CMakeLists.txt:1: qm_wipe lists qm_text in DEPS but includes nothing from it"
        self.assertIn(wanted, self.failing_lines(output), output)

    def test_cycle_names_each_edge_with_file_and_line(self):
        # The pixel engine and the draw layer each include and declare the other.
        line = self.append_line("src/graphics/pixel/PixelPaths.cpp", '#include "graphics/draw/CDrawState.h"')
        self.add_dep("src/graphics/pixel/CMakeLists.txt", "qm_draw")
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        failing = self.failing_lines(output)
        cycle = [l for l in failing if ": cycle qm_draw -> qm_pixel -> qm_draw" in l]
        self.assertTrue(any(l.startswith(f"src/graphics/pixel/PixelPaths.cpp:{line}:") for l in cycle), output)
        self.assertTrue(any(l.startswith("src/graphics/draw/") for l in cycle), output)

    def test_folder_outside_every_layer_fails(self):
        os.makedirs(os.path.join(self.root, "src", "stray"))
        with open(os.path.join(self.root, "src", "stray", "CMakeLists.txt"), "w") as f:
            f.write("qm_library(qm_stray DEPS qm_core)\n")
        with open(os.path.join(self.root, "src", "stray", "Stray.cpp"), "w") as f:
            f.write('#include "core/CFile.h"\n')
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        self.assertIn("src/stray/CMakeLists.txt:1: src/stray is in no layer", output)


if __name__ == "__main__":
    unittest.main(verbosity=2)
