#!/usr/bin/env python3
"""Checks of the Lua binding generator: manifests it refuses, and base-first ordering."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_lua_bindings as gen  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DESCRIPTIONS = sorted(os.path.join(HERE, "Tests", "Descriptions", f)
                      for f in os.listdir(os.path.join(HERE, "Tests", "Descriptions")))
HEADER = '[list]\nname = "L"\nnamespace = "N"\norder = 0\nassembly = "A.dll"\n'


def run(manifest_text):
    with tempfile.NamedTemporaryFile("w", suffix=".toml", delete=False) as stream:
        stream.write(manifest_text)
    try:
        return gen.generate(stream.name, DESCRIPTIONS)
    finally:
        os.unlink(stream.name)


class Refusals(unittest.TestCase):
    def test_refused_manifests(self):
        cases = [
            (HEADER + '[[type]]\nclass = "LuaProbe.ProbeDog"\ncolour = "red"\n', "unknown key 'colour'"),
            ('[list]\nname = "L"\n', "missing 'namespace'"),
            (HEADER + '[[type]]\nclass = "LuaProbe.Nothing"\n', "no description of class"),
            (HEADER + '[[type]]\nclass = "LuaProbe.ProbeDog"\nmethods = ["Bark"]\n', "describes no method 'Bark'"),
            (HEADER + '[[type]]\nclass = "LuaProbe.ProbeTools"\nkind = "static"\nconstructor = true\n',
             "a static class has no constructor"),
            (HEADER + '[[type]]\nclass = "LuaProbe.ProbeDog"\nkind = "struct"\n', "kind must be one of"),
            (HEADER + '[[enum]]\nlua = "E"\nvalues = [["A", "x"]]\n', "a constant is [name, integer]"),
            (HEADER + '[[type]]\nclass = "LuaProbe.ProbeDog"\n[[type]]\nclass = "LuaProbe.ProbeDog"\n',
             "bound twice"),
            (HEADER + '[[type]]\nclass = "LuaProbe.ProbeDog"\nkeys = { Wag = "wag" }\n', "which is not bound"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(gen.ManifestError) as caught:
                    run(text)
                self.assertIn(message, str(caught.exception))

    def test_bases_register_first(self):
        text = HEADER + ''.join(f'[[type]]\nclass = "LuaProbe.{name}"\n'
                                for name in ("ProbeDog", "ProbeAnimal", "ProbeObject"))
        _, surface = run(text)
        order = [line.split()[1] for line in surface.splitlines() if line.startswith("type ")]
        self.assertEqual(order, ["LuaProbe.ProbeObject", "LuaProbe.ProbeAnimal", "LuaProbe.ProbeDog"])


if __name__ == "__main__":
    unittest.main()
