#!/usr/bin/env python3
"""The link check on the build's archives, against seeded DEPS.

The libraries' CMakeLists.txt files are copied into a temporary folder; with
them unchanged the check passes, and with one library's DEPS emptied it must
fail naming that library and a symbol it takes from elsewhere.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.environ.get("QM_SOURCE_DIR") or os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.dirname(os.path.abspath(__file__)))))
BUILD = os.environ["QM_BUILD_DIR"]
CHECK = os.path.join(SOURCE, "tools", "layers", "check-links.py")


class CheckLinksTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="qm-links-")
        src = os.path.join(SOURCE, "src")
        for dirpath, _, filenames in os.walk(src):
            if "CMakeLists.txt" in filenames:
                target = os.path.join(self.root, os.path.relpath(dirpath, SOURCE))
                os.makedirs(target, exist_ok=True)
                shutil.copy(os.path.join(dirpath, "CMakeLists.txt"), target)

    def tearDown(self):
        shutil.rmtree(self.root)

    def run_check(self):
        result = subprocess.run([sys.executable, CHECK, "--root", self.root, "--build", BUILD],
                                capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr

    def test_declared_deps_pass(self):
        status, output = self.run_check()
        self.assertEqual(status, 0, output)

    def test_a_library_without_its_deps_fails(self):
        lists = os.path.join(self.root, "src", "sound", "CMakeLists.txt")
        with open(lists, encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"qm_library\(qm_sound DEPS[^)]*\)", "qm_library(qm_sound)", text)
        with open(lists, "w", encoding="utf-8") as f:
            f.write(text)
        status, output = self.run_check()
        self.assertEqual(status, 1, output)
        self.assertRegex(output, r"src/sound/CMakeLists.txt:\d+: qm_sound uses .* from qm_")


if __name__ == "__main__":
    unittest.main()
