"""The include check against a planted tree in a temp folder, with the real layer order."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "cmake"))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import check_layers  # noqa: E402

LAYERS = os.path.join(ROOT, "cmake", "layers.txt")

# (including file, include as written, what the check must say: None or a part of its reason)
CASES = [
    # down the order, and within a layer across its sub-folders
    ("core/timer.cpp", "util/json/json.h", None),
    ("core/timer.cpp", "platform/script/lua.h", None),
    ("platform/script/state.cpp", "platform/engine/object.h", None),
    ("assets/web/down.cpp", "assets/core/detail/cache.h", None),
    ("core/timer.cpp", "core/detail/callback_map.h", None),
    # up the order, sideways, into the tests
    ("core/timer.cpp", "host/lua_manager.h", "runs up from core to host"),
    ("platform/engine/object.cpp", "platform/net/stream.h", "runs up"),
    ("platform/net/stream.cpp", "platform/script/lua.h", "runs sideways"),
    ("util/json/json.cpp", "apps/devserver/server.h", "runs up"),
    ("core/timer.cpp", "tests/support/temp_dir.h", "includes the test tree tests/"),
    # another library's detail/, even below
    ("host/lua_manager.cpp", "core/detail/callback_map.h", "detail/ of core"),
    ("session/lua_server.cpp", "platform/script/detail/state_link.h", "detail/ of platform/script"),
    # a relative include resolves beside the file
    ("host/lua/bind.cpp", "../../session/server.h", "runs up from host to session"),
    ("host/lua/bind.cpp", "bind.h", None),
    # outside headers are none of ours
    ("core/timer.cpp", "fmt/format.h", None),
    ("core/timer.cpp", "lua.h", None),
    # a folder missing from the order
    ("platform/sound/mixer.cpp", "util/json/json.h", "in no layer"),
    ("core/timer.cpp", "platform/sound/mixer.h", "in no layer"),
    # harnesses: anything, but detail/ only of the layer they exercise
    ("tests/core/timer_test.cpp", "apps/devserver/server.h", None),
    ("tests/core/timer_test.cpp", "core/detail/callback_map.h", None),
    ("tests/core/timer_test.cpp", "tests/support/temp_dir.h", None),
    ("tests/core/timer_test.cpp", "util/json/detail/reader.h", "a layer this harness does not exercise"),
    ("tests/platform/engine/web/get_test.cpp", "platform/engine/detail/world.h", None),
    ("bench/engine/scene_bench.cpp", "platform/engine/detail/world.h", None),
    ("bench/net/frame_bench.cpp", "platform/engine/detail/world.h", "does not exercise"),
    ("fuzz/template/fuzz_template.cpp", "platform/engine/assets/detail/decode.h", None),
    ("fuzz/crc16/fuzz_crc16.cpp", "util/security/detail/crc32_impl.h", "does not exercise"),
    ("tests/support/temp_dir.h", "core/detail/callback_map.h", "does not exercise"),
]


OUTSIDE = {"fmt/format.h", "lua.h"}  # never planted: headers from outside the tree


def planted(source, target):
    """Where the planted target lives: beside the source when written relative to it."""
    if target.startswith(".") or "/" not in target:
        return os.path.normpath(os.path.join(os.path.dirname(source), target))
    return target


def plant(root, cases):
    """Writes each including file with its includes, and every included file of ours."""
    includes = {}
    for source, target, _ in cases:
        includes.setdefault(source, []).append(target)
    for source, targets in includes.items():
        files = [(source, "// planted\n#include <vector>\n" + "".join(f'#include "{t}"\n' for t in targets))]
        files += [(planted(source, t), "") for t in targets if t not in OUTSIDE]
        for path, text in files:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "a") as f:
                f.write(text)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.ranks = check_layers.read_layers(LAYERS)

    def tearDown(self):
        self.dir.cleanup()

    def test_each_include_is_judged_by_the_order(self):
        plant(self.root, CASES)
        bad, excused = check_layers.check(self.root, self.ranks)
        self.assertEqual(excused, [])
        found = {(source, target): why for source, _, target, why in bad}
        for source, target, expected in CASES:
            with self.subTest(source=source, include=target):
                key = (source, target if target in OUTSIDE else planted(source, target))
                why = found.pop(key, None)
                if expected is None:
                    self.assertIsNone(why)
                else:
                    self.assertIsNotNone(why)
                    self.assertIn(expected, why)
        self.assertEqual(found, {}, "reported beyond the table")

    def test_an_allowed_violation_is_reported_apart_and_passes(self):
        case = ("session/lua_server.cpp", "platform/script/detail/state_link.h", "detail/")
        plant(self.root, [case])
        bad, excused = check_layers.check(self.root, self.ranks, {case[:2]})
        self.assertEqual(bad, [])
        self.assertEqual([(s, n, t) for s, n, t, _ in excused], [(case[0], 3, case[1])])

    def test_the_command_fails_on_a_planted_upward_include_only(self):
        plant(self.root, [("core/timer.cpp", "util/json/json.h", None)])
        out = io.StringIO()
        with redirect_stdout(out):
            self.assertEqual(check_layers.main([self.root, "--layers", LAYERS]), 0)
        plant(self.root, [("core/notifier.cpp", "session/server.h", "runs up")])
        with redirect_stdout(out):
            self.assertEqual(check_layers.main([self.root, "--layers", LAYERS]), 1)
        self.assertIn("core/notifier.cpp:3: session/server.h: runs up from core to session", out.getvalue())


if __name__ == "__main__":
    unittest.main()
