#!/usr/bin/env python3
"""The include check passes on the real tree and names the file, line and rule of a planted crossing."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = TOP / "scripts" / "check_includes.py"


def run(src):
    return subprocess.run([sys.executable, str(SCRIPT), str(src)], capture_output=True, text=True, timeout=60)


class IncludeLevels(unittest.TestCase):
    def setUp(self):
        self.fresh_copy()

    def fresh_copy(self):
        """A copy of src/ in a temporary folder, to plant includes in."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.src = pathlib.Path(folder.name) / "src"
        shutil.copytree(TOP / "src", self.src)

    def plant(self, relative, text):
        path = self.src / relative
        path.write_text(path.read_text(encoding="utf-8") + text, encoding="utf-8")
        return len(path.read_text(encoding="utf-8").splitlines())

    def test_the_real_tree_passes(self):
        result = run(TOP / "src")
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_crossings_fail_naming_file_line_and_rule(self):
        cases = [
            ("note/model.h", '#include "platform/desktop.h"\n',
             'note may not include "platform/desktop.h": note may use base'),
            ("app/shell_types.h", '#include "gallery/hosts.h"\n', 'app may not include "gallery/hosts.h"'),
            ("gallery/replies.h", '#include "library/entries.h"\n', 'gallery may not include "library/entries.h"'),
            ("base/text.h", '#include "tests/support/x.h"\n', '"tests/support/x.h" names no module'),
        ]
        for relative, include, rule in cases:
            with self.subTest(relative=relative, include=include):
                line = self.plant(relative, include)
                result = run(self.src)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(f"src/{relative}:{line}: {rule}", result.stdout)
                self.fresh_copy()

    def test_a_listed_crossing_passes_only_for_its_file(self):
        self.plant("app/app.h", '#include "editor/editor_state.h"\n')
        self.assertEqual(run(self.src).returncode, 0)
        self.plant("app/shell_state.h", '#include "editor/editor_state.h"\n')
        self.assertEqual(run(self.src).returncode, 1)

    def test_a_crossing_no_longer_used_fails(self):
        app_h = self.src / "app" / "app.h"
        app_h.write_text(app_h.read_text(encoding="utf-8").replace('#include "gallery/gallery_state.h"\n', ""),
                         encoding="utf-8")
        result = run(self.src)
        self.assertEqual(result.returncode, 1)
        self.assertIn("the crossing src/app/app.h -> gallery/gallery_state.h is no longer used", result.stdout)

    def test_a_table_that_lets_a_module_use_its_own_level_fails(self):
        readme = self.src / "README.md"
        text = readme.read_text(encoding="utf-8")
        readme.write_text(text.replace("| `base`, `note`, `platform`, `app` | tinyxml2 |",
                                       "| `base`, `note`, `platform`, `app`, `library` | tinyxml2 |"), encoding="utf-8")
        result = run(self.src)
        self.assertEqual(result.returncode, 1)
        self.assertIn("gallery (level 3) may not use library (level 3)", result.stdout)


if __name__ == "__main__":
    unittest.main()
