#!/usr/bin/env python3
"""The managed class generator's messages on bad descriptions: one run over a table of cases, each a set
of description texts and the message the generator must give (place and reason)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_managed_classes as gen  # noqa: E402

BASE = '[class]\nname = "Thing"\nnamespace = "Tests"\nparent = "System.Object"\n'

VALUE = BASE.replace("System.Object", "System.ValueType") + "value_type = true\n"

# (case, {file: text}, expected message fragment)
CASES = [
    ("not TOML", {"Thing.toml": "[class"}, "Thing.toml: not valid TOML"),
    ("no class table", {"Thing.toml": "[[field]]\nname = 'a'\ntype = 'int'\n"}, "missing [class] table"),
    ("missing parent", {"Thing.toml": '[class]\nname = "Thing"\nnamespace = "Tests"\n'}, "[class]: missing 'parent'"),
    ("file name", {"Other.toml": BASE}, "describes class 'Thing'; the file must be named Thing.toml"),
    ("unknown key", {"Thing.toml": BASE + "colour = 1\n"}, "unknown key 'colour'"),
    ("unknown parent", {"Thing.toml": BASE.replace("System.Object", "Tests.Nothing")}, "unknown parent class 'Tests.Nothing'"),
    ("unknown type", {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "Vector9"\n'},
     "Thing.toml field 'a': unknown type 'Vector9'"),
    ("void field", {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "void"\n'}, "void is only a return type"),
    ("keyword", {"Thing.toml": BASE + '[[field]]\nname = "delete"\ntype = "int"\n'}, "field name 'delete' is a C++ keyword"),
    ("bad access", {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "int"\naccess = "internal"\n'},
     "access must be 'public' or 'private'"),
    ("twice", {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "int"\n[[method]]\nname = "a"\n'}, "'a' is declared twice"),
    ("property accessor clash", {"Thing.toml": BASE + '[[method]]\nname = "get_size"\n[[property]]\nname = "size"\ntype = "int"\nget = "icall"\n'},
     "'get_size' is declared twice"),
    ("body without icall", {"Thing.toml": BASE + '[[method]]\nname = "Run"\nbody = true\n'},
     "method 'Run': 'body' applies to internal calls only"),
    ("ref and out", {"Thing.toml": BASE + '[[method]]\nname = "Run"\nicall = true\nparams = [{ name = "x", type = "int", ref = true, out = true }]\n'},
     "parameter 'x': is both ref and out"),
    ("parameter twice", {"Thing.toml": BASE + '[[method]]\nname = "Run"\nparams = [{ name = "x", type = "int" }, { name = "x", type = "int" }]\n'},
     "parameter 'x' is declared twice"),
    ("bad accessor", {"Thing.toml": BASE + '[[property]]\nname = "size"\ntype = "int"\nget = "auto"\n'},
     "'get' must be 'icall' or 'hand'"),
    ("no accessor", {"Thing.toml": BASE + '[[property]]\nname = "size"\ntype = "int"\n'}, "has neither 'get' nor 'set'"),
    ("static ctor", {"Thing.toml": BASE + '[[method]]\nname = ".ctor"\nstatic = true\n'}, "a constructor cannot be static"),
    ("not an attribute", {"Thing.toml": BASE + 'attributes = ["Thing"]\n'}, "'Thing' is no attribute class of this set"),
    ("flag type", {"Thing.toml": BASE + '[[method]]\nname = "Run"\nicall = "yes"\n'}, "'icall' must be true or false"),
    ("override without base", {"Thing.toml": BASE + '[[method]]\nname = "Run"\noverride = true\n'},
     "method 'Run': overrides no virtual method of a base class"),
    ("static virtual", {"Thing.toml": BASE + '[[method]]\nname = "Run"\nstatic = true\nvirtual = true\n'},
     "a static method or a constructor cannot be virtual"),
    ("virtual icall", {"Thing.toml": BASE + '[[method]]\nname = "Run"\nicall = true\nvirtual = true\n'},
     "an internal call cannot be virtual"),
    ("not an interface", {"Thing.toml": BASE + 'interfaces = ["Thing"]\n'}, "'Thing' is no interface class of this set"),
    ("static in interface", {"Thing.toml": BASE + 'interface = true\n[[method]]\nname = "Run"\nstatic = true\n'},
     "an interface declares instance methods only"),
    ("cycle", {"A.toml": '[class]\nname = "A"\nnamespace = "T"\nparent = "B"\n',
               "B.toml": '[class]\nname = "B"\nnamespace = "T"\nparent = "A"\n'}, "derives from itself"),
    ("value type flag without its parent", {"Thing.toml": BASE + "value_type = true\n"},
     "a value type (and only a value type) derives from System.ValueType"),
    ("value type parent without the flag", {"Thing.toml": BASE.replace("System.Object", "System.ValueType")},
     "a value type (and only a value type) derives from System.ValueType"),
    ("value type holding a reference",
     {"Thing.toml": VALUE + '[[field]]\nname = "s"\ntype = "string"\n'},
     "Thing.toml field 's': a value type holds values only (no references)"),
    ("value type instance icall", {"Thing.toml": VALUE + '[[method]]\nname = "Run"\nicall = true\n'},
     "method 'Run': an internal call of a value type is static"),
    ("attribute arguments without a constructor",
     {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "int"\nattributes = [{ name = "Mark", args = ["x"] }]\n',
      "Mark.toml": '[class]\nname = "Mark"\nnamespace = "Tests"\nparent = "System.Attribute"\n'},
     "'Mark' has no constructor of 1 parameters"),
    ("attribute arguments of another kind",
     {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "int"\nattributes = [{ name = "Mark", args = [1.5] }]\n',
      "Mark.toml": '[class]\nname = "Mark"\nnamespace = "Tests"\nparent = "System.Attribute"\n'},
     "an attribute's 'args' is a list of texts, integers or booleans"),
    ("fixed buffer outside a value type", {"Thing.toml": BASE + '[[field]]\nname = "a"\ntype = "int"\nfixed_buffer = 4\n'},
     "a fixed buffer is an instance field of a value type"),
    ("fixed buffer of a class", {"Thing.toml": VALUE + '[[field]]\nname = "a"\ntype = "string"\nfixed_buffer = 4\n'},
     "a fixed buffer holds a primitive type"),
    ("fixed buffer size", {"Thing.toml": VALUE + '[[field]]\nname = "a"\ntype = "int"\nfixed_buffer = 0\n'},
     "'fixed_buffer' is an element count from 1 to 65536"),
    ("same class twice", {"dir1/Thing.toml": BASE, "dir2/Thing.toml": BASE}, "class 'Tests.Thing' is described twice"),
]


class BadDescriptions(unittest.TestCase):
    def test_every_case_names_its_place_and_reason(self):
        for case, texts, expected in CASES:
            with self.subTest(case=case):
                with self.assertRaises(gen.DescriptionError) as raised:
                    gen.generate(list(texts), "Tests", "Tests.dll", [], "", "Tests.gen.h", "TestsBindings.gen.h",
                                 texts=texts)
                self.assertIn(expected, str(raised.exception))

    def test_a_good_description_generates(self):
        texts = {"Thing.toml": BASE + '[[method]]\nname = "Run"\nicall = true\nbody = true\nreturns = "int"\n'}
        outputs = gen.generate(list(texts), "Tests", "Tests.dll", [], "", "Tests.gen.h", "TestsBindings.gen.h",
                               texts=texts)
        self.assertIn('"Tests.Thing::Run()"', outputs["source"])
        self.assertIn('Korlex::AddInternalCall("Tests.Thing::Run", &TestsBindings::Thing_Run);', outputs["source"])
        self.assertIn("int32_t Thing_Run(Tests::Thing* self);", outputs["TestsBindings.gen.h"])

    def test_bodies_register_by_class_name_then_declaration_order(self):
        texts = {
            "Zeta.toml": '[class]\nname = "Zeta"\nnamespace = "Tests"\nparent = "System.Object"\n'
                         '[[method]]\nname = "B"\nicall = true\nbody = true\n'
                         '[[method]]\nname = "A"\nicall = true\nbody = true\n',
            "alpha.toml": '[class]\nname = "alpha"\nnamespace = "Tests"\nparent = "Tests.Zeta"\n'
                          '[[method]]\nname = "C"\nicall = true\nbody = true\n',
        }
        source = gen.generate(list(texts), "Tests", "Tests.dll", [], "", "Tests.gen.h", "TestsBindings.gen.h",
                              texts=texts)["source"]
        names = [line.split('"')[1] for line in source.splitlines() if "Korlex::AddInternalCall(" in line]
        self.assertEqual(names, ["Tests.alpha::C", "Tests.Zeta::B", "Tests.Zeta::A"])

    def test_a_set_derives_from_a_referenced_set_without_generating_it(self):
        texts = {
            "Base.toml": '[class]\nname = "Base"\nnamespace = "Engine"\nparent = "System.Object"\n',
            "Script.toml": '[class]\nname = "Script"\nnamespace = "Game"\nparent = "Base"\n'
                           '[[field]]\nname = "other"\ntype = "Engine.Base"\n',
        }
        outputs = gen.generate(["Script.toml"], "Game", "Game.dll", [], "", "Game.gen.h", "GameBindings.gen.h",
                               texts=texts, references=["Base.toml"], reference_headers=["Engine/Engine.gen.h"])
        self.assertIn('#include "Engine/Engine.gen.h"', outputs["Game.gen.h"])
        self.assertIn("class Script : public Engine::Base", outputs["Game.gen.h"])
        self.assertNotIn("class Base :", outputs["Game.gen.h"])
        self.assertIn("extern Korlex::Class gClass_Engine_Base;", outputs["source"])
        self.assertNotIn("Korlex::Class gClass_Engine_Base{", outputs["source"])
        with self.assertRaises(gen.DescriptionError):
            gen.generate(["Script.toml"], "Game", "Game.dll", [], "", "Game.gen.h", "GameBindings.gen.h", texts=texts)


if __name__ == "__main__":
    unittest.main()
