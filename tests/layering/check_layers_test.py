#!/usr/bin/env python3
"""Runs scripts/check-layers on a small fake project and checks what it reports.

Usage: check_layers_test.py [path/to/check-layers]

The fake stack is base (platform/base) < model (model) < view (view). Each case starts from a
clean tree, breaks one thing and expects exit 1 with the message for that fault.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "..", "..", "scripts", "check-layers")

LAYERS = """\
# lowest first
base   platform/base   # wraps the third-party library
model  model           # uses base
view   view            # uses model
"""

LIBRARIES = """\
base platform/base SDL2::SDL2
model model base
view view model
"""

CLEAN = {
    "src/platform/base/CMakeLists.txt": "apoapsis_library(base SOURCES base.cpp PRIVATE_DEPS SDL2::SDL2)\n",
    "src/platform/base/base.h": "#pragma once\n#include <vector>\n",
    "src/platform/base/base.cpp": '#include "platform/base/base.h"\n\n#include <SDL.h>\n',
    "src/model/CMakeLists.txt": "apoapsis_library(model\n  SOURCES model.cpp\n  DEPS base)\n",
    "src/model/model.h": '#pragma once\n#include "platform/base/base.h"\n#include <nlohmann/json.hpp>\n',
    "src/model/detail.h": "#pragma once\n",
    # Includes inside comments and strings are not includes.
    "src/model/model.cpp": ('#include "model/model.h"\n#include "detail.h"\n'
                            '// #include "view/view.h"\n/* a comment\n#include "view/view.h"\n*/\n'
                            'const char* glob = "src/*";\n'),
    "src/view/CMakeLists.txt": "apoapsis_library(view SOURCES view.cpp DEPS model)\n",
    "src/view/view.h": '#pragma once\n#include "model/model.h"\n',
    # base comes through model, so view may use it without naming it.
    "src/view/view.cpp": '#include "view/view.h"\n#include "platform/base/base.h"\n',
    "tests/view/fixture.h": "#pragma once\n",
    "tests/view/view_test.cpp": ('#include "view/view.h"\n#include "fixture.h"\n#include "e2e/helper.h"\n'
                                 "#include <gtest/gtest.h>\n#include <SDL.h>\n"),
    "apps/game/main.cpp": '#include "view/view.h"\n#include "platform/base/base.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-layers-")
        self.write("src/layers.txt", LAYERS)
        self.write("build/layering/libraries.txt", LIBRARIES)
        for path, text in CLEAN.items():
            self.write(path, text)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def append(self, path, text):
        with open(os.path.join(self.root, path), "a", encoding="utf-8") as f:
            f.write(text)

    def run_checker(self):
        result = subprocess.run(
            [sys.executable, CHECKER, "--root", self.root,
             "--libraries", os.path.join(self.root, "build/layering/libraries.txt")],
            capture_output=True, text=True)
        return result.returncode, result.stdout

    def assert_fault(self, line):
        code, out = self.run_checker()
        self.assertEqual(code, 1, out)
        self.assertIn(line, out.splitlines())

    def test_clean_tree_passes(self):
        code, out = self.run_checker()
        self.assertEqual(code, 0, out)
        self.assertEqual(out.strip(), "layering: 3 libraries, 10 files, ok")

    def test_upward_include(self):
        self.append("src/model/model.cpp", '#include "view/view.h"\n')
        self.assert_fault('src/model/model.cpp:8: includes "view/view.h" of view, '
                          "which is above model in src/layers.txt")

    def test_undeclared_include(self):
        self.write("build/layering/libraries.txt", LIBRARIES.replace("model model base", "model model"))
        self.assert_fault('src/model/model.h:2: includes "platform/base/base.h" of base, '
                          "which model does not declare in src/model/CMakeLists.txt")

    def test_missing_header(self):
        self.append("src/view/view.cpp", '#include "model/gone.h"\n')
        self.assert_fault('src/view/view.cpp:3: includes "model/gone.h", which is no file under src/')

    def test_missing_header_from_tests(self):
        self.append("tests/view/view_test.cpp", '#include "model/gone.h"\n')
        self.assert_fault('tests/view/view_test.cpp:6: includes "model/gone.h", which is no file under src/')

    def test_third_party_outside_platform(self):
        self.append("src/model/model.cpp", "#include <SDL2/SDL.h>\n")
        self.assert_fault("src/model/model.cpp:8: includes <SDL2/SDL.h>, a third-party header, "
                          "which only the libraries in src/platform/ may include")

    def test_declared_dep_above(self):
        self.write("build/layering/libraries.txt", LIBRARIES.replace("model model base", "model model base view"))
        self.assert_fault("src/model/CMakeLists.txt:1: model declares view, which is above model in src/layers.txt")

    def test_library_missing_from_layers(self):
        self.write("build/layering/libraries.txt", LIBRARIES + "extra extra base\n")
        self.write("src/extra/CMakeLists.txt", "\napoapsis_library(extra SOURCES extra.cpp DEPS base)\n")
        self.assert_fault("src/extra/CMakeLists.txt:2: library extra is not in src/layers.txt, so nothing orders it")

    def test_layer_that_is_no_library(self):
        self.write("build/layering/libraries.txt", LIBRARIES.replace("view view model\n", ""))
        self.assert_fault("src/layers.txt:4: view is no library of the build (no apoapsis_library(view ...) found)")


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        CHECKER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
