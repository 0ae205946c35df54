#!/usr/bin/env python3
"""Generates the Lua bindings of one binder list from its manifest and the managed class descriptions.

Signatures come from the class descriptions (Managed/<Assembly>/<Class>.toml, read with the managed class
generator's own reader); the manifest holds only the Lua side. One manifest per binder list
(Managed/Game/LuaBindings/<List>.toml):

    [list]
    name = "EngineBindings"             # the binder-list class (C++ identifier and managed name)
    namespace = "VelmoGame.LuaBindings" # its managed namespace
    order = 0                           # lists register by ascending order
    assembly = "VelmoGame.LuaBindings.dll"
    headers = ["Managed/VelmoEngine/VelmoEngineCore.gen.h"]   # declare the C++ classes bound here

    [[type]]
    class = "VelmoEngine.GameObject"    # a described class (full managed name)
    lua = "VelmoEngine.GameObject"      # the Lua dotted name (default: the class's full name)
    kind = "class"                      # "class", "sealed" (exact class test for self), "static" (no
                                        # instances: static members only, no constructor)
    base = "VelmoEngine.Object"         # optional: the type linked as base (default: the description's parent)
    constructor = true                  # the class table is callable: the described .ctor, or a plain new
                                        # object when none is described; or a list of described instance
                                        # methods (".ctor" included) run on a new object, one per form
    methods = ["SetActive"]             # bound methods (every described overload of each name); static
                                        # op_* members go to the instance table for the operator events
    properties = ["name"]               # bound properties (their described get_/set_ accessors)
    keys = { SetActive = "setActive" }  # optional: the Lua key of a member (default: its managed name)
    overloads = { Move = ["MoveBy", "MoveTo"] }  # optional: one Lua key over several described methods
                                        # (forms in list order); the descriptions hold no overloads
    custom_methods = { Foo = "LuaFoo" } # optional: hand-written binding C functions (instance members)
    custom_properties = { position = ["GetPos", "SetPos"] }  # optional: hand-written accessors ("" none)

    [[enum]]
    lua = "VelmoEngine.Space"           # the Lua dotted name of the constant table
    values = [["World", 0], ["Self", 1]]

Overloads of one name are chosen by argument count when their counts differ, else by the Lua types of
the arguments (MatchTypes, in description order). The first result is true, then the return value,
then every out and ref parameter in order. Unknown keys are refused.

Outputs: --source (the binding functions, the registration functions in base-first order and the
binder-list definition) and --surface (a text dump of every type table, key and base link, for golden
tests). Standard library only (Python 3.11+ for tomllib).

Usage: generate_lua_bindings.py --manifest LIST.toml --source OUT.cpp --surface OUT.txt DESCRIPTION.toml ...
"""

import argparse
import os
import re
import sys
import tomllib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ManagedClassGenerator"))
import generate_managed_classes as mcg  # noqa: E402

GENERATOR = "Tools/LuaBindingGenerator/generate_lua_bindings.py"
LIST_KEYS = {"name", "namespace", "order", "assembly", "headers"}
TYPE_KEYS = {"class", "lua", "kind", "base", "constructor", "methods", "properties", "keys", "overloads",
             "custom_methods", "custom_properties"}
ENUM_KEYS = {"lua", "values"}
TOP_KEYS = {"list", "type", "enum"}
KINDS = {"class", "sealed", "static"}


# Manifests fail the way class descriptions do: one error type, "where: message", unknown keys refused.
ManifestError = mcg.DescriptionError
fail = mcg.fail
check_keys = mcg.check_keys


def dotted(where, text):
    if not isinstance(text, str) or not re.fullmatch(r"[A-Za-z_]\w*(\.[A-Za-z_]\w*)*", text):
        fail(where, f"{text!r} is not a dotted name")
    return text


class Form:
    """One overload: its method record and the C++ types of its parameters."""

    def __init__(self, method, params, returns):
        self.method = method
        self.params = params      # [(cpp type, record, by_ref, out)]
        self.returns = returns    # C++ type or "void"


class Member:
    def __init__(self, name, key, static, forms):
        self.name, self.key, self.static, self.forms = name, key, static, forms


class BoundType:
    def __init__(self, where, entry, klass, class_set):
        self.where = where
        self.klass = klass
        self.lua = dotted(where, entry.get("lua", klass.full_name))
        self.kind = entry.get("kind", "class")
        if self.kind not in KINDS:
            fail(where, f"kind must be one of {sorted(KINDS)}, not {self.kind!r}")
        self.base_name = entry.get("base", klass.parent)
        self.keys = entry.get("keys", {})
        if not isinstance(self.keys, dict):
            fail(where, "'keys' must be a table")
        self.methods = []
        self.properties = []
        self.constructor = None
        wanted_methods = entry.get("methods", [])
        wanted_properties = entry.get("properties", [])
        for name in list(wanted_methods) + list(wanted_properties):
            if not isinstance(name, str):
                fail(where, f"member names must be texts, not {name!r}")
        for key in self.keys:
            if key not in wanted_methods and key not in wanted_properties:
                fail(where, f"'keys' names '{key}', which is not bound")
        for name in wanted_methods:
            described = [m for m in klass.methods if m.name == name]
            if not described:
                fail(where, f"class {klass.full_name} describes no method '{name}'")
            static = {m.static for m in described}
            if len(static) != 1:
                fail(where, f"'{name}' mixes static and instance overloads")
            self.methods.append(Member(name, self.keys.get(name, name), static.pop(),
                                       [self.form(class_set, m) for m in described]))
        overloads = entry.get("overloads", {})
        if not isinstance(overloads, dict):
            fail(where, "'overloads' must be a table")
        for key, names in overloads.items():
            if not isinstance(names, list) or not names or not all(isinstance(n, str) for n in names):
                fail(where, f"overload '{key}' must list method names")
            described = []
            for name in names:
                found = [m for m in klass.methods if m.name == name]
                if not found:
                    fail(where, f"class {klass.full_name} describes no method '{name}'")
                described += found
            static = {m.static for m in described}
            if len(static) != 1:
                fail(where, f"overload '{key}' mixes static and instance methods")
            self.methods.append(Member(key, key, static.pop(), [self.form(class_set, m) for m in described]))
        for name in wanted_properties:
            getter = next((m for m in klass.methods if m.name == f"get_{name}"), None)
            setter = next((m for m in klass.methods if m.name == f"set_{name}"), None)
            if getter is None and setter is None:
                fail(where, f"class {klass.full_name} describes no property '{name}'")
            static = (getter or setter).static
            self.properties.append((name, self.keys.get(name, name), static,
                                    self.form(class_set, getter) if getter else None,
                                    self.form(class_set, setter) if setter else None))
        self.custom_methods = entry.get("custom_methods", {})
        self.custom_properties = entry.get("custom_properties", {})
        if not isinstance(self.custom_methods, dict) or not all(
                isinstance(v, str) and re.fullmatch(r"[A-Za-z_]\w*", v) for v in self.custom_methods.values()):
            fail(where, "'custom_methods' maps Lua keys to C function names")
        if not isinstance(self.custom_properties, dict) or not all(
                isinstance(v, list) and len(v) == 2 and all(isinstance(f, str) and re.fullmatch(r"(|[A-Za-z_]\w*)", f) for f in v)
                and any(v) for v in self.custom_properties.values()):
            fail(where, "'custom_properties' maps Lua keys to [getter, setter] C function names (\"\" for none)")
        constructor = entry.get("constructor", False)
        if isinstance(constructor, list):
            if self.kind == "static":
                fail(where, "a static class has no constructor")
            forms = []
            for name in constructor:
                method = next((m for m in klass.methods if m.name == name and not m.static), None)
                if method is None or method.returns not in ("void", "System.Void"):
                    fail(where, f"constructor form '{name}' is no described void instance method")
                forms.append(self.form(class_set, method))
            self.constructor = forms or None
        elif isinstance(constructor, bool):
            if constructor:
                if self.kind == "static":
                    fail(where, "a static class has no constructor")
                ctors = [self.form(class_set, m) for m in klass.methods if m.name == ".ctor"]
                self.constructor = ctors if ctors else [None]
        else:
            fail(where, "'constructor' must be true, false or a list of method names")
        if self.kind == "static":
            for member in self.methods:
                if not member.static:
                    fail(where, f"a static class binds static members only ('{member.name}')")
        self.ident = klass.full_name.replace(".", "_")

    def form(self, class_set, method):
        params = []
        for param in method.params:
            cpp, _, record = class_set.resolve(method.origin, param.type_name)
            params.append((cpp, record, param.by_ref, param.out))
        returns = class_set.resolve(method.origin, method.returns, allow_void=True)[0]
        return Form(method, params, returns)


def read_manifest(path, descriptions):
    where = os.path.basename(path)
    try:
        data = tomllib.load(open(path, "rb"))
    except tomllib.TOMLDecodeError as error:
        fail(where, f"not valid TOML: {error}")
    check_keys(where, data, TOP_KEYS)
    if "list" not in data:
        fail(where, "missing [list] table")
    header = data["list"]
    check_keys(f"{where} [list]", header, LIST_KEYS)
    for key in ("name", "namespace", "order", "assembly"):
        if key not in header:
            fail(f"{where} [list]", f"missing '{key}'")
    if not isinstance(header["order"], int):
        fail(f"{where} [list]", "'order' must be an integer")
    classes = [mcg.read_description(d) for d in descriptions]
    class_set = mcg.ClassSet(classes)
    types = []
    for index, entry in enumerate(data.get("type", [])):
        owner = f"{where} type {index + 1}"
        check_keys(owner, entry, TYPE_KEYS)
        if "class" not in entry:
            fail(owner, "missing 'class'")
        klass = class_set.find_class(entry["class"])
        if klass is None:
            fail(owner, f"no description of class '{entry['class']}'")
        types.append(BoundType(f"{where} type '{entry['class']}'", entry, klass, class_set))
    enums = []
    for index, entry in enumerate(data.get("enum", [])):
        owner = f"{where} enum {index + 1}"
        check_keys(owner, entry, ENUM_KEYS)
        lua = dotted(owner, entry.get("lua"))
        values = entry.get("values", [])
        for value in values:
            if (not isinstance(value, list) or len(value) != 2 or not isinstance(value[0], str)
                    or not isinstance(value[1], int)):
                fail(owner, f"a constant is [name, integer], not {value!r}")
        enums.append((lua, values))
    seen = set()
    for bound in types:
        if bound.lua in seen:
            fail(where, f"'{bound.lua}' is bound twice")
        seen.add(bound.lua)
    return header, types, enums, class_set


def base_first(types, class_set):
    """Types ordered so that a bound base registers before the types deriving from it."""
    by_class = {t.klass.full_name: t for t in types}
    ordered, done = [], set()

    def visit(bound, chain):
        if bound.klass.full_name in done:
            return
        if bound.klass.full_name in chain:
            fail(bound.where, "the base chain loops")
        base = class_set.find_class(bound.base_name)
        while base is not None:
            if base.full_name in by_class:
                visit(by_class[base.full_name], chain | {bound.klass.full_name})
                break
            base = class_set.find_class(base.parent)
        done.add(bound.klass.full_name)
        ordered.append(bound)

    for bound in types:
        visit(bound, frozenset())
    return ordered


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def selector(forms, first):
    """The test that picks each form: by count when the counts differ, else by the Lua types."""
    if len(forms) == 1:
        return ["true"]
    counts = [len(f.params) for f in forms]
    by_count = len(set(counts)) == len(counts)
    tests = []
    for form in forms:
        if by_count:
            tests.append(f"top == {first + len(form.params) - 1}")
        else:
            records = ", ".join(r for _, r, _, _ in form.params)
            tests.append(f"B::MatchTypes(L, top, {first}{', ' if records else ''}{records})")
    return tests


def emit_call(out, bound, form, first, target, indent):
    """Reads the arguments, calls, pushes true, the result and the out/ref values; returns."""
    pad = " " * indent
    args, extras = [], []
    for index, (cpp, _, by_ref, is_out) in enumerate(form.params):
        name = f"a{index}"
        if is_out:
            out.append(f"{pad}{cpp} {name}{{}};")
            extras.append((cpp, name))
        else:
            out.append(f"{pad}{cpp} {name} = VelmoLua::LuaTraits<{cpp}>::Read(L, {first + index});")
            if by_ref:
                extras.append((cpp, name))
        args.append(name)
    call = f"{target}{form.method.name if form.method.name != '.ctor' else 'ctor'}({', '.join(args)})"
    if form.returns == "void":
        out.append(f"{pad}{call};")
        out.append(f"{pad}B::PushSuccessFlag(L, true);")
    else:
        out.append(f"{pad}auto result = {call};")
        out.append(f"{pad}B::PushSuccessFlag(L, true);")
        out.append(f"{pad}VelmoLua::LuaTraits<{form.returns}>::Push(L, result);")
    for cpp, name in extras:
        out.append(f"{pad}VelmoLua::LuaTraits<{cpp}>::Push(L, {name});")
    count = 1 + (0 if form.returns == "void" else 1) + len(extras)
    out.append(f"{pad}return {count};")


def self_expression(bound):
    cpp = bound.klass.cpp_type
    if bound.kind == "sealed":
        # A sealed class: the exact class, tested before the object is taken as one.
        return (f"Korlex::Object* receiver = B::CheckSelf(L);\n"
                f"        if (receiver->GetClass() != {cpp}::StaticClass())\n"
                f"            Korlex::RaiseInvalidCast(receiver->GetClass(), {cpp}::StaticClass());\n"
                f"        auto* self = static_cast<{cpp}*>(receiver);")
    return f"auto* self = B::CheckSelfAs<{cpp}>(L);"


def emit_function(out, name, bound, forms, static, message, constructor=False):
    first = 2 if (not static or constructor) else 1
    out.append(f"int {name}(lua_State* L)")
    out.append("{")
    out.append("    return B::Guard(L, [L]() -> int {")
    if not static and not constructor:
        out.append(f"        {self_expression(bound)}")
    out.append("        const int top = lua_gettop(L);")
    out.append("        (void)top;")
    single = len(forms) == 1
    for test, form in zip(selector(forms, first), forms):
        if not single:
            out.append(f"        if ({test})")
        out.append("        {")
        if constructor:
            cpp = bound.klass.cpp_type
            out.append(f"            auto* made = Korlex::New<{cpp}>();")
            if form is not None:
                emit_call_lines = []
                emit_call(emit_call_lines, bound, form, first, "made->", 12)
                # A constructor's results are true and the new object.
                emit_call_lines = [l for l in emit_call_lines if "return" not in l and "PushSuccessFlag" not in l]
                out.extend(emit_call_lines)
            out.append("            B::PushSuccessFlag(L, true);")
            out.append("            B::PushObject(L, made);")
            out.append("            return 2;")
        else:
            target = f"{bound.klass.cpp_type}::" if static else "self->"
            emit_call(out, bound, form, first, target, 12)
        out.append("        }")
    if not (len(forms) == 1):
        out.append(f"        return B::ReturnLuaErrorMessage(L, {c_string(message)});")
    out.append("    });")
    out.append("}")
    out.append("")


def constructor_forms(bound):
    forms = bound.constructor
    if forms == [None]:
        return [None]
    return forms


def emit_type(out, bound):
    ident = bound.ident
    for member in bound.methods:
        emit_function(out, f"{ident}_{member.name}", bound, member.forms, member.static,
                      f"no form of {bound.lua}.{member.name} takes these arguments")
    for name, _, static, getter, setter in bound.properties:
        if getter:
            emit_function(out, f"{ident}_get_{name}", bound, [getter], static, "")
        if setter:
            emit_function(out, f"{ident}_set_{name}", bound, [setter], static, "")
    if bound.constructor:
        forms = constructor_forms(bound)
        if forms == [None]:
            emit_function(out, f"{ident}_New", bound, [None], True, "", constructor=True)
        else:
            emit_function(out, f"{ident}_New", bound, forms, True,
                          "no constructor of this type takes these arguments", constructor=True)


def emit_registration(out, bound, class_set, bound_names):
    ident = bound.ident
    out.append(f"void Register_{ident}(lua_State* L)")
    out.append("{")
    out.append(f"    B::OpenTypeTable(L, {c_string(bound.lua)});")
    for member in bound.methods:
        # Operators (static op_* members) sit in the instance table, where the operator events look.
        in_instance_table = not member.static or member.name.startswith("op_")
        out.append(f"    B::AddMember(L, {c_string(member.key)}, &{ident}_{member.name}, "
                   f"{'true' if in_instance_table else 'false'});")
    for name, key, static, getter, setter in bound.properties:
        get = f"&{ident}_get_{name}" if getter else "nullptr"
        set_ = f"&{ident}_set_{name}" if setter else "nullptr"
        out.append(f"    B::AddProperty(L, {c_string(key)}, {get}, {set_}, {'false' if static else 'true'});")
    static = "false" if bound.kind == "static" else "true"
    for key, function in bound.custom_methods.items():
        out.append(f"    B::AddMember(L, {c_string(key)}, &{function}, {static});")
    for key, (getter, setter) in bound.custom_properties.items():
        out.append(f"    B::AddProperty(L, {c_string(key)}, {('&' + getter) if getter else 'nullptr'}, "
                   f"{('&' + setter) if setter else 'nullptr'}, {static});")
    base = class_set.find_class(bound.base_name)
    base_expr = f"{base.cpp_type}::StaticClass()" if base is not None else "nullptr"
    ctor = f"&{ident}_New" if bound.constructor else "nullptr"
    out.append(f"    B::CreateTypeMetatable(L, {ctor}, {bound.klass.cpp_type}::StaticClass(), {base_expr});")
    out.append("}")
    out.append("")


def emit_enum(out, lua, values):
    ident = lua.replace(".", "_")
    out.append(f"void RegisterEnum_{ident}(lua_State* L)")
    out.append("{")
    out.append(f"    B::OpenEnumTable(L, {c_string(lua)});")
    for name, value in values:
        out.append(f"    B::AddEnumConstant(L, {value}, {c_string(name)});")
    out.append("    lua_pop(L, 1);")
    out.append("}")
    out.append("")


def generate(manifest, descriptions):
    header, types, enums, class_set = read_manifest(manifest, descriptions)
    ordered = base_first(types, class_set)
    name = header["name"]
    origin = os.path.basename(manifest)
    out = [f"// generated by {GENERATOR} from {origin}; do not edit",
           '#include "Managed/Framework/Lua/LuaBinderLists.h"',
           '#include "Managed/Framework/Lua/LuaBindingBase.h"',
           '#include "Managed/Framework/Lua/LuaDelegateBridge.h"',
           '#include "Platform/Korlex/ClassRegistry.h"',
           '#include "Platform/Korlex/Heap.h"']
    for include in header.get("headers", []):
        out.append(f'#include "{include}"')
    customs = sorted({f for t in types for f in t.custom_methods.values()} |
                     {f for t in types for pair in t.custom_properties.values() for f in pair if f})
    if customs:
        out.append("")
        out.append("// Hand-written binding functions the manifest names.")
        for function in customs:
            out.append(f"int {function}(lua_State* L);")
    out += ["", "namespace", "{", "using B = VelmoLua::LuaBindingBase;", ""]
    for bound in ordered:
        emit_type(out, bound)
    bound_names = {b.klass.full_name for b in types}
    for bound in ordered:
        emit_registration(out, bound, class_set, bound_names)
    for lua, values in enums:
        emit_enum(out, lua, values)
    entries = [f"&Register_{b.ident}" for b in ordered] + [f"&RegisterEnum_{lua.replace('.', '_')}" for lua, _ in enums]
    out.append("const VelmoLua::RegistrationFunction kRegistrations[] = {")
    for entry in entries:
        out.append(f"    {entry},")
    out.append("};")
    out.append(f"Korlex::Class gBinderList{{.name = {c_string(name)}, .nameSpace = {c_string(header['namespace'])}}};")
    out.append("} // namespace")
    out.append("")
    out.append(f"// Defines the binder list {header['namespace']}.{name} (order {header['order']}) in its image.")
    out.append(f"void DefineLuaBinderList_{name}()")
    out.append("{")
    out.append(f"    VelmoLua::DefineBinderList(&gBinderList, Korlex::RegisterImage({c_string(header['assembly'])}), "
               f"{header['order']}, kRegistrations);")
    out.append("}")
    out.append("")
    return "\n".join(out), surface(header, ordered, enums, class_set)


def surface(header, ordered, enums, class_set):
    lines = [f"list {header['namespace']}.{header['name']} order {header['order']}"]
    for bound in ordered:
        base = class_set.find_class(bound.base_name)
        ctor = "none"
        if bound.constructor:
            ctor = "new" if bound.constructor == [None] else "forms " + ",".join(
                str(len(f.params)) for f in bound.constructor)
        lines.append(f"type {bound.lua} ({bound.kind}) base {base.full_name if base else '-'} constructor {ctor}")
        for member in bound.methods:
            arities = ",".join(str(len(f.params)) for f in member.forms)
            lines.append(f"  {'static' if member.static else 'instance'} method {member.key} forms {arities}")
        for name, key, static, getter, setter in bound.properties:
            access = ("get" if getter else "") + ("set" if setter else "")
            lines.append(f"  {'static' if static else 'instance'} property {key} {access}")
        where = "static" if bound.kind == "static" else "instance"
        for key in bound.custom_methods:
            lines.append(f"  {where} custom method {key}")
        for key, (getter, setter) in bound.custom_properties.items():
            lines.append(f"  {where} custom property {key} {('get' if getter else '') + ('set' if setter else '')}")
    for lua, values in enums:
        lines.append(f"enum {lua} " + " ".join(f"{n}={v}" for n, v in values))
    return "\n".join(lines) + "\n"


def write_if_changed(path, text):
    if os.path.exists(path) and open(path, encoding="utf-8").read() == text:
        return
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as stream:
        stream.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--surface", required=True)
    parser.add_argument("descriptions", nargs="+")
    args = parser.parse_args(argv)
    try:
        source, dump = generate(args.manifest, args.descriptions)
    except ManifestError as error:
        print(f"generate_lua_bindings.py: error: {error}", file=sys.stderr)
        return 1
    write_if_changed(args.source, source)
    write_if_changed(args.surface, dump)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
