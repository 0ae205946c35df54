#!/usr/bin/env python3
"""Tests of the class registry generator: the checks of the class list (a table of broken lists, each
with the error it must report) and the shape of the output for a small valid list."""

import contextlib
import importlib.util
import io
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "generate_class_registry.py")
ENGINE_LIST = os.path.join(HERE, "..", "..", "Runtime", "BaseClasses", "EngineClasses.toml")

VALID = """
[attributes]
Marked = {}

[non_object_types]
int = 100000

[components]
requires = [["Leaf", "Velmo::Component"]]
conflicts = []
repeatable = ["Leaf"]

[classes]
Object = { id = 0, abstract = true, cpp = "Object", header = "Runtime/BaseClasses/Object.h" }
EditorExtension = { id = 18, base = "Object", abstract = true }
"Velmo::Component" = { id = 2, base = "EditorExtension" }
Leaf = { id = 40, base = "Velmo::Component", sealed = true, attributes = ["Marked"] }
"""

# The generator is loaded once and its command-line entry called in this process for each case: the same
# checks and output as the build's run, without starting an interpreter per case.
_spec = importlib.util.spec_from_file_location("generate_class_registry", GENERATOR)
generator = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(generator)


class GeneratorResult:
    def __init__(self, returncode, stderr):
        self.returncode = returncode
        self.stderr = stderr


def run_generator(text, libraries=()):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "classes.toml")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        header = os.path.join(folder, "out", "ClassIDs.h")
        code = os.path.join(folder, "out", "Registration.cpp")
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            library_args = []
            library_paths = []
            for name in libraries:
                library_paths.append(os.path.join(folder, "out", f"Registration_{name}.cpp"))
                library_args += ["--library", f"{name}={library_paths[-1]}"]
            returncode = generator.main(["--input", source, "--header", header, "--source", code] + library_args)
        outputs = {}
        for path in [header, code] + library_paths:
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    outputs[os.path.basename(path)] = f.read()
        return GeneratorResult(returncode, errors.getvalue()), outputs


class BrokenClassLists(unittest.TestCase):
    # (what is changed in the valid list, the text to replace, its replacement, the expected error)
    CASES = [
        ("duplicate ClassID", "Leaf = { id = 40,", "Leaf = { id = 2,", "ClassID 2 of Leaf is already used"),
        ("unknown base", 'base = "Velmo::Component", sealed', 'base = "Nothing", sealed', "unknown base 'Nothing'"),
        ("cpp without header", 'EditorExtension = { id = 18, base = "Object", abstract = true }',
         'EditorExtension = { id = 18, base = "Object", abstract = true, cpp = "EditorExtension" }',
         "'cpp' and 'header' go together"),
        ("unknown attribute", 'attributes = ["Marked"]', 'attributes = ["Unmarked"]', "unknown attribute 'Unmarked'"),
        ("unknown key", "sealed = true,", "seeled = true,", "unknown keys ['seeled']"),
        ("non-component requirement", 'requires = [["Leaf", "Velmo::Component"]]',
         'requires = [["Leaf", "EditorExtension"]]', "'EditorExtension' is not a component class"),
        ("type id clash", "int = 100000", "int = 40", "ClassID 40 of non-object type int is already used by Leaf"),
        ("root with base", 'Object = { id = 0, abstract', 'Object = { id = 0, base = "Leaf", abstract',
         "the class list must contain 'Object' with id 0 and no base"),
        ("callback without cpp", 'Leaf = { id = 40,', 'Leaf = { id = 40, class_callbacks = ["InitializeClass"],',
         "class callbacks need the C++ class"),
        ("bad toml", "[classes]", "[classes", "error"),
    ]

    def test_each_broken_list_is_refused_with_its_message(self):
        for name, old, new, expected in self.CASES:
            with self.subTest(name):
                self.assertIn(old, VALID)
                result, outputs = run_generator(VALID.replace(old, new))
                self.assertEqual(1, result.returncode, result.stderr)
                self.assertIn(expected, result.stderr)
                self.assertEqual({}, outputs, "nothing is written for a broken list")

    def test_class_deriving_from_a_sealed_class_is_refused(self):
        result, _ = run_generator(VALID + 'Twig = { id = 41, base = "Leaf" }\n')
        self.assertEqual(1, result.returncode)
        self.assertIn("base Leaf is sealed", result.stderr)

    def test_unqualified_names_must_be_unique(self):
        result, _ = run_generator(VALID + '"UI::Leaf" = { id = 41, base = "Velmo::Component" }\n')
        self.assertEqual(1, result.returncode)
        self.assertIn("class name 'Leaf' is used by Leaf and UI::Leaf", result.stderr)

    def test_implemented_class_needs_an_implemented_base(self):
        result, _ = run_generator(VALID.replace('Leaf = { id = 40,', 'Leaf = { id = 40, cpp = "Leaf", header = "L.h",'))
        self.assertEqual(1, result.returncode)
        self.assertIn("has a C++ class but its base Velmo::Component has none", result.stderr)


class GeneratedOutput(unittest.TestCase):
    def test_small_list_gives_constants_records_and_registration(self):
        result, outputs = run_generator(VALID)
        self.assertEqual(0, result.returncode, result.stderr)
        header = outputs["ClassIDs.h"]
        code = outputs["Registration.cpp"]
        banner = ("// generated by Tools/ClassRegistryGenerator/generate_class_registry.py from "
                  "Runtime/BaseClasses/EngineClasses.toml; do not edit")
        self.assertTrue(header.startswith(banner))
        self.assertTrue(code.startswith(banner))
        self.assertIn("kClassIDLeaf = 40,", header)
        self.assertIn("kClassIDComponent = 2,", header)
        self.assertIn("kTypeIDInt = 100000,", header)
        self.assertIn("inline constexpr int kEngineClassCount = 4;", header)
        self.assertIn("extern const RuntimeTypeRecord gMarkedAttribute;", header)
        self.assertIn("RuntimeTypeRecord Object::s_TypeRecord = VELMO_UNREGISTERED_TYPE_RECORD;", code)
        self.assertIn("RuntimeTypeRecord gRecord_Velmo_Component = VELMO_UNREGISTERED_TYPE_RECORD;", code)
        self.assertIn('MakeRecordOnlyTypeDescriptor(&EngineClassRegistrationGenerated::gRecord_Velmo_Component, '
                      '&EngineClassRegistrationGenerated::gRecord_EditorExtension, "Component", "Velmo", 2, false, '
                      'false, nullptr, 0)', code)
        self.assertIn("kAttributes_Leaf, 1)", code)
        self.assertIn("{40, 2}, // Leaf, Velmo::Component", code)
        self.assertIn("const int32_t kRepeatableComponentClassIDs[] = {40};", code)
        self.assertIn('registry.RegisterNonObjectType(100000, &gNonObjectRecord_int, "int", "");', code)

    def test_engine_class_list_is_valid(self):
        with open(ENGINE_LIST, encoding="utf-8") as f:
            result, outputs = run_generator(f.read(), ["mono", "player"])
        self.assertEqual(0, result.returncode, result.stderr)
        self.assertIn("inline constexpr int kEngineClassCount = 203;", outputs["ClassIDs.h"])
        self.assertIn("inline constexpr int kEngineNonObjectTypeCount = 12;", outputs["ClassIDs.h"])


class ClassLibraries(unittest.TestCase):
    # A class of a library above the object model, with a C++ class, a record-only subclass and a sibling.
    LIST = VALID.replace('Object = { id = 0, abstract = true, cpp = "Object", header = "Runtime/BaseClasses/Object.h" }',
                         'Object = { id = 0, abstract = true, cpp = "Object", header = "Runtime/BaseClasses/Object.h" }\n'
                         'Named = { id = 130, base = "Object", cpp = "Named", header = "N.h" }\n'
                         'Upper = { id = 50, base = "Named", library = "upper", cpp = "Upper", header = "U.h" }\n'
                         'UpperChild = { id = 51, base = "Upper" }\n')

    def test_library_classes_register_in_their_own_source_and_fall_back_to_records(self):
        result, outputs = run_generator(self.LIST, ["upper"])
        self.assertEqual(0, result.returncode, result.stderr)
        base, upper = outputs["Registration.cpp"], outputs["Registration_upper.cpp"]
        # The library's source defines the live records and registers its classes, the record-only child
        # included (it lives in its base's library).
        self.assertIn("RuntimeTypeRecord Upper::s_TypeRecord", upper)
        self.assertIn("void RegisterEngineTypes_upper(TypeRegistry& registry)", upper)
        self.assertIn("MakeObjectTypeDescriptor<Upper>(&Named::s_TypeRecord", upper)
        self.assertIn("MakeRecordOnlyTypeDescriptor(&EngineClassRegistrationGenerated::gRecord_UpperChild, &Upper::s_TypeRecord",
                      upper)
        self.assertNotIn("Upper::s_TypeRecord", base)
        # The object model calls it when linked and otherwise registers records without factories.
        self.assertIn("void RegisterEngineTypes_upper(TypeRegistry& registry) __attribute__((weak));", base)
        self.assertIn("if (RegisterEngineTypes_upper != nullptr)", base)
        self.assertIn("MakeRecordOnlyTypeDescriptor(&gUnlinkedRecord_UpperChild, &gUnlinkedRecord_Upper, "
                      '"UpperChild", "", 51', base)
        self.assertIn('{"Upper", 50, 130, false, false, true, "upper"}', base)

    def test_unknown_library_and_library_below_its_base_are_refused(self):
        result, _ = run_generator(self.LIST, [])
        self.assertEqual(1, result.returncode)
        self.assertIn("class Upper: unknown library 'upper'", result.stderr)
        lower = self.LIST + 'Low = { id = 52, base = "Upper", library = "low", cpp = "Low", header = "L.h" }\n'
        result, _ = run_generator(lower, ["low", "upper"])
        self.assertEqual(1, result.returncode)
        self.assertIn("class Low: library 'low' is below that of its base Upper", result.stderr)


if __name__ == "__main__":
    unittest.main()
