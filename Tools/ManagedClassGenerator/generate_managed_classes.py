#!/usr/bin/env python3
"""Generates the C++ side of managed classes from their declarative descriptions.

One TOML description per managed class (Managed/<Assembly>/<Class>.toml):

    [class]
    name = "Component"                  # the managed name
    namespace = "VelmoEngine"
    parent = "VelmoEngine.Object"       # a class of the same set or a corlib class ("System.Object")
    abstract = false                    # optional; also: sealed, interface
    finalize = false                    # the class declares a hand-written method "Finalize" (no parameters)
                                        # that the collector runs before it reclaims an object of the class
    value_type = false                  # a value type (parent "System.ValueType"): a plain C++ struct of
                                        # value fields, copied by value, boxed as header + its bytes
    interfaces = []                     # optional: interface classes of the same set it implements
    attributes = []                     # optional: attribute classes of the same set

    [[field]]                           # instance or static fields, in declaration order
    name = "m_CachedPtr"
    type = "System.IntPtr"              # see TYPES; classes of the set by name; "T[]" arrays; "List<T>"
    access = "private"                  # "public" or "private" (default)
    static = false
    not_serialized = false
    attributes = ["SerializeField"]     # or { name = "FormerlySerializedAs", args = ["oldName"] }: the
                                        # attribute object is made by its constructor of those arguments
                                        # (texts, integers or booleans)

    [[method]]
    name = "GetInstanceID"              # ".ctor" is the managed constructor (C++ `ctor`)
    returns = "int"                     # default "void"
    params = [{ name = "value", type = "float", ref = false, out = false }]
    static = false
    virtual = false                     # a new virtual method (C++ virtual: invokers dispatch on the object)
    override = false                    # overrides the virtual method of that name in a base class
    icall = true                        # an internal-call wrapper: its body is generated
    body = true                         # (icall only) a native body exists and is registered

    [[property]]                        # get_<name> / set_<name> methods
    name = "name"
    type = "string"
    get = "icall"                       # "icall" (wrapper), "hand" (written by hand) or absent
    set = "icall"
    static = false
    body = true

Members without `icall` are declared only: their bodies are written by hand beside the description.

Outputs (all in the build tree):
  --header    the C++ class declarations
  --bindings  the declarations of the native bodies (namespace <Namespace without dots>Bindings)
  --source    the class records, invoker thunks, wrapper bodies, the registration of the classes and of
              the internal calls, and the list of every wrapper's signature

Usage: generate_managed_classes.py --set NAME --assembly FILE.dll [--alias FILE.dll]
           --header OUT.h --bindings OUT.h --source OUT.cpp --include-prefix DIR DESCRIPTION.toml ...
Standard library only (Python 3.11+ for tomllib).
"""

import argparse
import os
import re
import sys
import tomllib

GENERATOR = "Tools/ManagedClassGenerator/generate_managed_classes.py"

# Managed type -> (C++ type, full managed name, class record expression). Aliases share the row.
_PRIMITIVES = [
    (("void", "System.Void"), "void", "System.Void", "&Korlex::gVoidClass"),
    (("bool", "System.Boolean"), "bool", "System.Boolean", "&Korlex::gBooleanClass"),
    (("char", "System.Char"), "char16_t", "System.Char", "&Korlex::gCharClass"),
    (("sbyte", "System.SByte"), "int8_t", "System.SByte", "&Korlex::gSByteClass"),
    (("byte", "System.Byte"), "uint8_t", "System.Byte", "&Korlex::gByteClass"),
    (("short", "System.Int16"), "int16_t", "System.Int16", "&Korlex::gInt16Class"),
    (("ushort", "System.UInt16"), "uint16_t", "System.UInt16", "&Korlex::gUInt16Class"),
    (("int", "System.Int32"), "int32_t", "System.Int32", "&Korlex::gInt32Class"),
    (("uint", "System.UInt32"), "uint32_t", "System.UInt32", "&Korlex::gUInt32Class"),
    (("long", "System.Int64"), "int64_t", "System.Int64", "&Korlex::gInt64Class"),
    (("ulong", "System.UInt64"), "uint64_t", "System.UInt64", "&Korlex::gUInt64Class"),
    (("float", "System.Single"), "float", "System.Single", "&Korlex::gSingleClass"),
    (("double", "System.Double"), "double", "System.Double", "&Korlex::gDoubleClass"),
    (("IntPtr", "System.IntPtr"), "void*", "System.IntPtr", "&Korlex::gIntPtrClass"),
    (("string", "System.String"), "Korlex::String*", "System.String", "&Korlex::gStringClass"),
    (("object", "System.Object"), "Korlex::Object*", "System.Object", "&Korlex::gObjectClass"),
    (("System.Type",), "Korlex::Type*", "System.Type", "&Korlex::gTypeClass"),
    (("System.Exception",), "Korlex::Exception*", "System.Exception", "&Korlex::gExceptionClass"),
    (("System.Collections.IEnumerator",), "Korlex::Object*", "System.Collections.IEnumerator",
     "&Korlex::gIEnumeratorClass"),
]
TYPES = {alias: (cpp, full, record) for aliases, cpp, full, record in _PRIMITIVES for alias in aliases}
# Corlib classes a generated class may derive from.
# Corlib classes a generated class may derive from: class record and C++ base.
CORLIB_PARENTS = {
    "System.Object": ("&Korlex::gObjectClass", "Korlex::Object"),
    "System.ValueType": ("&Korlex::gValueTypeClass", None),
    "System.Attribute": ("&Korlex::gAttributeClass", "Korlex::Object"),
    "System.Exception": ("&Korlex::gExceptionClass", "Korlex::Exception"),
}

# Corlib interfaces a generated class may implement: class record.
CORLIB_INTERFACES = {"System.Collections.IEnumerator": "&Korlex::gIEnumeratorClass"}

CLASS_KEYS = {"name", "namespace", "parent", "abstract", "sealed", "interface", "interfaces", "attributes",
              "value_type", "finalize"}
FIELD_KEYS = {"name", "type", "access", "static", "not_serialized", "attributes", "fixed_buffer"}
# Element types a fixed-size buffer may have: their C++ sizes.
FIXED_BUFFER_SIZES = {"bool": 1, "System.Boolean": 1, "byte": 1, "System.Byte": 1, "sbyte": 1, "System.SByte": 1,
                      "short": 2, "System.Int16": 2, "ushort": 2, "System.UInt16": 2, "char": 2, "System.Char": 2,
                      "int": 4, "System.Int32": 4, "uint": 4, "System.UInt32": 4, "float": 4, "System.Single": 4,
                      "long": 8, "System.Int64": 8, "ulong": 8, "System.UInt64": 8, "double": 8, "System.Double": 8}
METHOD_KEYS = {"name", "returns", "params", "static", "icall", "body", "virtual", "override"}
PARAM_KEYS = {"name", "type", "ref", "out"}
PROPERTY_KEYS = {"name", "type", "get", "set", "static", "body"}
TOP_KEYS = {"class", "field", "method", "property"}
CPP_KEYWORDS = {"class", "delete", "new", "default", "operator", "template", "this", "namespace", "union",
                "private", "public", "protected", "register", "struct", "switch", "case", "enum", "int",
                "float", "double", "bool", "char", "void", "return", "const", "static", "virtual"}


class DescriptionError(Exception):
    pass


def fail(where, message):
    raise DescriptionError(f"{where}: {message}")


def check_keys(where, table, allowed):
    if not isinstance(table, dict):
        fail(where, "expected a table")
    unknown = sorted(set(table) - allowed)
    if unknown:
        fail(where, f"unknown key '{unknown[0]}' (allowed: {', '.join(sorted(allowed))})")


def check_name(where, text, what):
    if not isinstance(text, str) or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", text):
        fail(where, f"{what} {text!r} is not a valid name")
    if text in CPP_KEYWORDS:
        fail(where, f"{what} '{text}' is a C++ keyword")


def check_bool(where, table, key):
    value = table.get(key, False)
    if not isinstance(value, bool):
        fail(where, f"'{key}' must be true or false")
    return value


class Param:
    def __init__(self, name, type_name, by_ref, out):
        self.name, self.type_name, self.by_ref, self.out = name, type_name, by_ref, out


class Method:
    def __init__(self, name, returns, params, static, icall, body, origin, virtual=False, override=False):
        self.virtual = virtual
        self.override = override
        self.name = name
        self.returns = returns
        self.params = params
        self.static = static
        self.icall = icall
        self.body = body
        self.origin = origin

    @property
    def cpp_name(self):
        return "ctor" if self.name == ".ctor" else self.name


class Field:
    def __init__(self, name, type_name, public, static, not_serialized, attributes, fixed_buffer=0):
        self.name, self.type_name, self.public, self.static = name, type_name, public, static
        self.not_serialized, self.attributes = not_serialized, attributes
        # A fixed-size buffer of that many elements of the type (0: an ordinary field).
        self.fixed_buffer = fixed_buffer


class ManagedClass:
    def __init__(self, path):
        self.path = path
        self.external = False
        self.fields = []
        self.methods = []

    @property
    def full_name(self):
        return f"{self.namespace}.{self.name}" if self.namespace else self.name

    @property
    def cpp_namespace(self):
        return self.namespace.replace(".", "::")

    @property
    def cpp_type(self):
        return f"{self.cpp_namespace}::{self.name}" if self.namespace else self.name

    @property
    def identifier(self):
        return self.full_name.replace(".", "_")

    @property
    def bindings_namespace(self):
        return self.namespace.replace(".", "") + "Bindings"


def read_description(path, text=None):
    where = os.path.basename(path)
    try:
        data = tomllib.loads(text) if text is not None else tomllib.load(open(path, "rb"))
    except tomllib.TOMLDecodeError as error:
        fail(where, f"not valid TOML: {error}")
    check_keys(where, data, TOP_KEYS)
    if "class" not in data:
        fail(where, "missing [class] table")
    klass = ManagedClass(path)
    header = data["class"]
    check_keys(f"{where} [class]", header, CLASS_KEYS)
    for key in ("name", "namespace", "parent"):
        if key not in header:
            fail(f"{where} [class]", f"missing '{key}'")
    check_name(f"{where} [class]", header["name"], "class name")
    if not re.fullmatch(r"([A-Za-z_][A-Za-z0-9_]*)(\.[A-Za-z_][A-Za-z0-9_]*)*", header["namespace"]):
        fail(f"{where} [class]", f"namespace {header['namespace']!r} is not a valid name")
    klass.name, klass.namespace, klass.parent = header["name"], header["namespace"], header["parent"]
    klass.abstract = check_bool(f"{where} [class]", header, "abstract")
    klass.sealed = check_bool(f"{where} [class]", header, "sealed")
    klass.interface = check_bool(f"{where} [class]", header, "interface")
    klass.value_type = check_bool(f"{where} [class]", header, "value_type")
    klass.finalize = check_bool(f"{where} [class]", header, "finalize")
    if klass.value_type != (klass.parent == "System.ValueType"):
        fail(f"{where} [class]", "a value type (and only a value type) derives from System.ValueType")
    if klass.value_type and (klass.abstract or klass.interface):
        fail(f"{where} [class]", "a value type is neither abstract nor an interface")
    klass.interfaces = header.get("interfaces", [])
    if not isinstance(klass.interfaces, list):
        fail(f"{where} [class]", "'interfaces' must be a list")
    klass.attributes = header.get("attributes", [])
    if os.path.splitext(os.path.basename(path))[0] != klass.name:
        fail(where, f"describes class '{klass.name}'; the file must be named {klass.name}.toml")

    members = set()

    def add_member(owner, name):
        if name in members:
            fail(owner, f"'{name}' is declared twice")
        members.add(name)

    for index, field in enumerate(data.get("field", [])):
        owner = f"{where} field {index + 1}"
        check_keys(owner, field, FIELD_KEYS)
        for key in ("name", "type"):
            if key not in field:
                fail(owner, f"missing '{key}'")
        check_name(owner, field["name"], "field name")
        access = field.get("access", "private")
        if access not in ("public", "private"):
            fail(owner, f"access must be 'public' or 'private', not {access!r}")
        add_member(owner, field["name"])
        fixed = field.get("fixed_buffer", 0)
        if "fixed_buffer" in field:
            if isinstance(fixed, bool) or not isinstance(fixed, int) or not 0 < fixed <= 65536:
                fail(owner, "'fixed_buffer' is an element count from 1 to 65536")
            if field["type"] not in FIXED_BUFFER_SIZES:
                fail(owner, "a fixed buffer holds a primitive type")
            if not klass.value_type or check_bool(owner, field, "static"):
                fail(owner, "a fixed buffer is an instance field of a value type")
        klass.fields.append(Field(field["name"], field["type"], access == "public", check_bool(owner, field, "static"),
                                  check_bool(owner, field, "not_serialized"), field.get("attributes", []), fixed))

    for index, method in enumerate(data.get("method", [])):
        owner = f"{where} method {index + 1}"
        check_keys(owner, method, METHOD_KEYS)
        if "name" not in method:
            fail(owner, "missing 'name'")
        if method["name"] != ".ctor":
            check_name(owner, method["name"], "method name")
        owner = f"{where} method '{method['name']}'"
        params = []
        for p_index, param in enumerate(method.get("params", [])):
            p_owner = f"{owner} parameter {p_index + 1}"
            check_keys(p_owner, param, PARAM_KEYS)
            for key in ("name", "type"):
                if key not in param:
                    fail(p_owner, f"missing '{key}'")
            check_name(p_owner, param["name"], "parameter name")
            if any(param["name"] == other.name for other in params):
                fail(p_owner, f"parameter '{param['name']}' is declared twice")
            params.append(Param(param["name"], param["type"], check_bool(p_owner, param, "ref"),
                                check_bool(p_owner, param, "out")))
        icall = check_bool(owner, method, "icall")
        body = check_bool(owner, method, "body")
        if body and not icall:
            fail(owner, "'body' applies to internal calls only (set icall = true)")
        static = check_bool(owner, method, "static")
        if method["name"] == ".ctor" and static:
            fail(owner, "a constructor cannot be static")
        virtual = check_bool(owner, method, "virtual")
        override = check_bool(owner, method, "override")
        if (virtual or override) and (static or method["name"] == ".ctor"):
            fail(owner, "a static method or a constructor cannot be virtual")
        if virtual and override:
            fail(owner, "is both virtual and override")
        if (virtual or override) and icall:
            fail(owner, "an internal call cannot be virtual")
        add_member(owner, method["name"])
        klass.methods.append(Method(method["name"], method.get("returns", "void"), params, static, icall, body, owner,
                                    virtual, override))

    for index, prop in enumerate(data.get("property", [])):
        owner = f"{where} property {index + 1}"
        check_keys(owner, prop, PROPERTY_KEYS)
        for key in ("name", "type"):
            if key not in prop:
                fail(owner, f"missing '{key}'")
        check_name(owner, prop["name"], "property name")
        owner = f"{where} property '{prop['name']}'"
        static = check_bool(owner, prop, "static")
        body = check_bool(owner, prop, "body")
        if "get" not in prop and "set" not in prop:
            fail(owner, "has neither 'get' nor 'set'")
        any_icall = False
        for accessor in ("get", "set"):
            if accessor not in prop:
                continue
            kind = prop[accessor]
            if kind not in ("icall", "hand"):
                fail(owner, f"'{accessor}' must be 'icall' or 'hand', not {kind!r}")
            any_icall = any_icall or kind == "icall"
            name = f"{accessor}_{prop['name']}"
            add_member(owner, name)
            if accessor == "get":
                method = Method(name, prop["type"], [], static, kind == "icall", body and kind == "icall", owner)
            else:
                method = Method(name, "void", [Param("value", prop["type"], False, False)], static, kind == "icall",
                                body and kind == "icall", owner)
            klass.methods.append(method)
        if body and not any_icall:
            fail(owner, "'body' applies to internal calls only")
    return klass


class ClassSet:
    """The classes of one generation run, with their types resolved."""

    def __init__(self, classes):
        self.classes = classes
        self.by_name = {}
        for klass in classes:
            for key in (klass.full_name, klass.name):
                if key == klass.full_name and key in self.by_name:
                    fail(os.path.basename(klass.path), f"class '{klass.full_name}' is described twice")
                self.by_name.setdefault(key, klass)
        for klass in classes:
            self.check_class(klass)
        # Classes of a referenced set are known (as parents and types) but generated by their own set.
        self.ordered = [klass for klass in self.order_by_parent() if not klass.external]
        self.external = [klass for klass in classes if klass.external]

    def find_class(self, name):
        return self.by_name.get(name)

    def resolve(self, where, type_name, allow_void=False):
        """(C++ type, full managed name, class record expression) of a type."""
        if not isinstance(type_name, str):
            fail(where, f"type {type_name!r} is not a text")
        if type_name.endswith("[]"):
            element = self.resolve(where, type_name[:-2])
            if element[0] == "void":
                fail(where, "an array of void is no type")
            return ("Korlex::Array*", element[1] + "[]", f"Korlex::ArrayClassOf({element[2]})")
        if type_name.startswith("List<") and type_name.endswith(">"):
            element = self.resolve(where, type_name[5:-1])
            if element[0] == "void":
                fail(where, "a list of void is no type")
            return ("Korlex::List*", f"System.Collections.Generic.List`1<{element[1]}>",
                    f"Korlex::ListClassOf({element[2]})")
        if type_name in TYPES:
            cpp, full, record = TYPES[type_name]
            if cpp == "void" and not allow_void:
                fail(where, "void is only a return type")
            return (cpp, full, record)
        klass = self.find_class(type_name)
        if klass is None:
            fail(where, f"unknown type '{type_name}'")
        if klass.value_type:
            return (klass.cpp_type, klass.full_name, f"&{record_name(klass)}")
        return (f"{klass.cpp_type}*", klass.full_name, f"&{record_name(klass)}")

    def check_class(self, klass):
        where = os.path.basename(klass.path)
        if klass.parent not in CORLIB_PARENTS and self.find_class(klass.parent) is None:
            fail(where, f"unknown parent class '{klass.parent}'")
        if klass.finalize and not any(m.name == "Finalize" and not m.static and not m.params and not m.icall
                                      for m in klass.methods):
            fail(f"{where} [class]", "a finalised class declares a hand-written instance method 'Finalize()'")
        if klass.finalize and klass.value_type:
            fail(f"{where} [class]", "a value type has no finaliser")
        if klass.value_type:
            for field in klass.fields:
                if field.static:
                    continue
                cpp = self.resolve(f"{where} field '{field.name}'", field.type_name)[0]
                target = self.find_class(field.type_name)
                if cpp.endswith("*") or (target is not None and not target.value_type):
                    fail(f"{where} field '{field.name}'", "a value type holds values only (no references)")
            for method in klass.methods:
                if method.virtual or method.override:
                    fail(method.origin, "a value type has no virtual methods")
                if method.icall and not method.static:
                    fail(method.origin, "an internal call of a value type is static")
        for field in klass.fields:
            self.resolve(f"{where} field '{field.name}'", field.type_name)
            self.check_attributes(f"{where} field '{field.name}'", field.attributes)
        self.check_attributes(f"{where} [class]", klass.attributes)
        for name in klass.interfaces:
            if isinstance(name, str) and name in CORLIB_INTERFACES:
                continue
            target = self.find_class(name) if isinstance(name, str) else None
            if target is None or not target.interface:
                fail(f"{where} [class]", f"'{name}' is no interface class of this set")
        for method in klass.methods:
            if klass.interface and (method.static or method.icall or method.name == ".ctor"):
                fail(method.origin, "an interface declares instance methods only")
            if method.override and self.overridden(klass, method) is None:
                fail(method.origin, "overrides no virtual method of a base class")
            self.resolve(method.origin, method.returns, allow_void=True)
            if method.name == ".ctor" and method.returns not in ("void", "System.Void"):
                fail(method.origin, "a constructor returns nothing")
            for param in method.params:
                cpp = self.resolve(f"{method.origin} parameter '{param.name}'", param.type_name)[0]
                if param.by_ref and param.out:
                    fail(f"{method.origin} parameter '{param.name}'", "is both ref and out")
                if (param.by_ref or param.out) and cpp.endswith("]"):
                    fail(f"{method.origin} parameter '{param.name}'", "cannot be passed by reference")

    def check_attributes(self, where, attributes):
        if not isinstance(attributes, list):
            fail(where, "'attributes' must be a list")
        for entry in attributes:
            if isinstance(entry, dict):
                check_keys(where, entry, {"name", "args"})
                args = entry.get("args", [])
                if not isinstance(args, list) or not all(isinstance(a, (str, int, bool)) for a in args):
                    fail(where, "an attribute's 'args' is a list of texts, integers or booleans")
            name = attribute_class_name(entry)
            attribute = self.find_class(name) if isinstance(name, str) else None
            if attribute is None or not self.derives_from(attribute, "System.Attribute"):
                fail(where, f"'{name}' is no attribute class of this set")
            if attribute_arguments(entry) and not any(m.name == ".ctor" and len(m.params) == len(attribute_arguments(entry))
                                                      for m in attribute.methods):
                fail(where, f"'{name}' has no constructor of {len(attribute_arguments(entry))} parameters")

    def overridden(self, klass, method):
        """(base class, index) of the virtual method that the method overrides, or None."""
        base = self.parent_class(klass)
        seen = set()
        while base is not None and base.full_name not in seen:
            seen.add(base.full_name)
            for index, candidate in enumerate(base.methods):
                if candidate.name == method.name and (candidate.virtual or candidate.override):
                    return base, index
            base = self.parent_class(base)
        return None

    def parent_class(self, klass):
        return self.find_class(klass.parent) if klass.parent not in CORLIB_PARENTS else None

    def derives_from(self, klass, corlib_root):
        seen = set()
        while klass is not None:
            if klass.full_name in seen:
                return False
            seen.add(klass.full_name)
            if klass.parent == corlib_root:
                return True
            klass = self.parent_class(klass)
        return False

    def order_by_parent(self):
        """Value types first (each after the value types of its fields), then the classes after their
        parents: a class's C++ definition needs its base's and its value fields' before it."""
        ordered, done = [], set()

        def visit(klass, chain):
            if klass.full_name in done:
                return
            if klass.full_name in chain:
                fail(os.path.basename(klass.path), f"class '{klass.full_name}' derives from itself")
            parent = self.parent_class(klass)
            if parent is not None:
                visit(parent, chain + [klass.full_name])
            for field in klass.fields if klass.value_type else []:
                target = self.find_class(field.type_name)
                if target is not None and target.value_type:
                    visit(target, chain + [klass.full_name])
            done.add(klass.full_name)
            ordered.append(klass)

        by_name = sorted(self.classes, key=lambda c: c.full_name.lower())
        for klass in [c for c in by_name if c.value_type] + [c for c in by_name if not c.value_type]:
            visit(klass, [])
        return ordered


def is_runtime_record(record):
    """Array and list classes are made at run time: their places in the records are filled at registration."""
    return record.startswith("Korlex::ArrayClassOf") or record.startswith("Korlex::ListClassOf")


def attribute_class_name(entry):
    return entry.get("name") if isinstance(entry, dict) else entry


def attribute_arguments(entry):
    return entry.get("args", []) if isinstance(entry, dict) else []


def cpp_argument(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    return f"Korlex::NewStringFromUtf8({c_string(value)})"


def record_name(klass):
    return f"KorlexGeneratedRecords::gClass_{klass.identifier}"


def cpp_parameter(class_set, where, param):
    cpp = class_set.resolve(where, param.type_name)[0]
    return f"{cpp}&" if (param.by_ref or param.out) else cpp


def signature_types(class_set, method):
    parts = []
    for param in method.params:
        full = class_set.resolve(method.origin, param.type_name)[1]
        parts.append(full + ("&" if (param.by_ref or param.out) else ""))
    return ",".join(parts)


def wrapper_signature(class_set, klass, method):
    return f"{klass.full_name}::{method.name}({signature_types(class_set, method)})"


def registration_name(klass, method):
    return f"{klass.full_name}::{method.name}"


def body_name(klass, method):
    return f"{klass.name}_{method.name.replace('.', '')}"


def body_parameters(class_set, klass, method):
    """The parameter list of the native body: the instance first for instance methods."""
    params = [] if method.static else [f"{klass.cpp_type}* self"]
    for param in method.params:
        params.append(f"{cpp_parameter(class_set, method.origin, param)} {param.name}")
    return ", ".join(params)


def method_parameters(class_set, method):
    return ", ".join(f"{cpp_parameter(class_set, method.origin, p)} {p.name}" for p in method.params)


def emit_header(class_set, include_guard_comment, reference_headers=()):
    out = [f"// generated by {GENERATOR} from {include_guard_comment}; do not edit", "#pragma once",
           "#include <cstdint>", "#include <span>", '#include "Platform/Korlex/Array.h"',
           '#include "Platform/Korlex/Binding.h"', '#include "Platform/Korlex/Exception.h"',
           '#include "Platform/Korlex/List.h"', '#include "Platform/Korlex/String.h"', '#include "Platform/Korlex/SystemType.h"']
    out += [f'#include "{header}"' for header in reference_headers] + [""]
    for klass in class_set.ordered:
        out.append(f"namespace {klass.cpp_namespace} {{ class {klass.name}; }}")
    out.append("")
    for klass in class_set.ordered:
        parent = class_set.parent_class(klass)
        parent_cpp = parent.cpp_type if parent else CORLIB_PARENTS[klass.parent][1]
        out.append(f"namespace {klass.cpp_namespace}")
        out.append("{")
        out.append(f"class {klass.name}" if klass.value_type else f"class {klass.name} : public {parent_cpp}")
        out.append("{")
        out.append("  public:")
        out.append("    static Korlex::Class* StaticClass();")
        for method in klass.methods if not klass.interface else []:
            ret = class_set.resolve(method.origin, method.returns, allow_void=True)[0]
            prefix = "static " if method.static else "virtual " if method.virtual else ""
            suffix = " override" if method.override else ""
            out.append(f"    {prefix}{ret} {method.cpp_name}({method_parameters(class_set, method)}){suffix};")
        for public in (True, False):
            fields = [f for f in klass.fields if f.public == public]
            if not fields:
                continue
            out.append("  public:" if public else "  private:")
            for field in fields:
                cpp = class_set.resolve(klass.path, field.type_name)[0]
                suffix = f"[{field.fixed_buffer}]" if field.fixed_buffer else ""
                out.append(f"    {'static ' if field.static else ''}{cpp} {field.name}{suffix};")
        out.append(f"    template <class> friend struct Korlex::FieldOffsets;")
        out.append("};")
        out.append(f"}} // namespace {klass.cpp_namespace}")
        out.append("")
    return "\n".join(out) + "\n"


def emit_bindings_header(class_set, header_include, origin):
    out = [f"// generated by {GENERATOR} from {origin}; do not edit",
           "// The native bodies of the internal calls, one per registered name; each is written by hand.",
           "#pragma once", f'#include "{header_include}"', ""]
    for klass in class_set.ordered:
        bodies = [m for m in klass.methods if m.icall and m.body]
        if not bodies:
            continue
        out.append(f"namespace {klass.bindings_namespace}")
        out.append("{")
        for method in bodies:
            ret = class_set.resolve(method.origin, method.returns, allow_void=True)[0]
            out.append(f"{ret} {body_name(klass, method)}({body_parameters(class_set, klass, method)});")
        out.append("}")
        out.append("")
    return "\n".join(out) + "\n"


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit_source(class_set, set_name, assembly, aliases, header_include, bindings_include, origin):
    out = [f"// generated by {GENERATOR} from {origin}; do not edit", f'#include "{header_include}"',
           f'#include "{bindings_include}"', "#include <cstddef>", "#include <type_traits>", '#include "Platform/Korlex/ClassRegistry.h"',
           '#include "Platform/Korlex/Heap.h"', "",
           "// Field offsets of classes with a virtual table are what this compiler lays out; the first field of",
           "// every class sits right after its base, which the static assertions below check.",
           '#pragma GCC diagnostic ignored "-Winvalid-offsetof"', ""]
    out.append("namespace KorlexGeneratedRecords")
    out.append("{")
    for klass in class_set.external + class_set.ordered:
        out.append(f"extern Korlex::Class gClass_{klass.identifier};")
    out.append("}")
    out.append("")

    # Offsets of the instance fields and the layout checks.
    for klass in class_set.ordered:
        instance = [f for f in klass.fields if not f.static]
        out.append(f"template <> struct Korlex::FieldOffsets<{klass.cpp_type}>")
        out.append("{")
        if klass.value_type:
            # A value's fields are placed as in its box: after the object header.
            for field in instance:
                out.append(f"    static constexpr uint32_t {field.name} = "
                           f"Korlex::kObjectHeaderSize + offsetof({klass.cpp_type}, {field.name});")
            out.append("};")
            out.append(f"static_assert(std::is_trivially_copyable_v<{klass.cpp_type}> && !std::is_polymorphic_v<{klass.cpp_type}>, "
                       f"\"the value type {klass.full_name} is a plain C++ struct\");")
            for field in klass.fields:
                if field.static:
                    cpp = class_set.resolve(klass.path, field.type_name)[0]
                    out.append(f"{cpp} {klass.cpp_type}::{field.name}{{}};")
            continue
        for field in instance:
            out.append(f"    static constexpr uint32_t {field.name} = offsetof({klass.cpp_type}, {field.name});")
        parent = class_set.parent_class(klass)
        base_size = f"sizeof({parent.cpp_type if parent else CORLIB_PARENTS[klass.parent][1]})"
        if instance:
            out.append(f"    static_assert({instance[0].name} == {base_size}, "
                       f"\"the first field of {klass.full_name} follows its base\");")
        out.append("};")
        for field in klass.fields:
            if field.static:
                cpp = class_set.resolve(klass.path, field.type_name)[0]
                out.append(f"{cpp} {klass.cpp_type}::{field.name}{{}};")
    out.append("")

    out.append("namespace KorlexGeneratedRecords")
    out.append("{")
    out.append("namespace")
    out.append("{")
    attribute_lists = {}
    # Array types are classes made at run time: their places in the records are filled at registration.
    array_types = []

    def attribute_array(name, attributes):
        if not attributes:
            return "{}"
        entries = []
        for attr in attributes:
            target = class_set.find_class(attribute_class_name(attr))
            args = attribute_arguments(attr)
            if not args:
                entries.append(f"{{&gClass_{target.identifier}, [] {{ return Korlex::NewObject(&gClass_{target.identifier}); }}}}")
                continue
            make = (f"[]() -> Korlex::Object* {{ auto* made = static_cast<{target.cpp_type}*>(Korlex::NewObject(&gClass_{target.identifier})); "
                    f"made->ctor({', '.join(cpp_argument(a) for a in args)}); return made; }}")
            entries.append(f"{{&gClass_{target.identifier}, {make}}}")
        out.append(f"const Korlex::AttributeInfo {name}[] = {{{', '.join(entries)}}};")
        attribute_lists[name] = True
        return name

    for klass in class_set.ordered:
        ident = klass.identifier
        class_attrs = attribute_array(f"kAttributes_{ident}", klass.attributes)
        if klass.interfaces:
            targets = ", ".join(CORLIB_INTERFACES[n] if n in CORLIB_INTERFACES
                                else f"&gClass_{class_set.find_class(n).identifier}" for n in klass.interfaces)
            out.append(f"Korlex::Class* const kInterfaces_{ident}[] = {{{targets}}};")
        field_entries = []
        for field in klass.fields:
            attrs = attribute_array(f"kAttributes_{ident}_{field.name}", field.attributes)
            record = class_set.resolve(klass.path, field.type_name)[2]
            if field.fixed_buffer:
                # The compiler's structure of the buffer: one "FixedElementField" and the buffer's size; the
                # field carries the corlib's FixedBufferAttribute (and its own attributes).
                buffer = f"gFixedBuffer_{ident}_{field.name}"
                out.append(f"Korlex::FieldInfo kFields_{buffer}[] = {{{{.name = \"FixedElementField\", "
                           f".flags = Korlex::kFieldPublic, .type = {record}, .offset = Korlex::kObjectHeaderSize}}}};")
                out.append(f"Korlex::Class {buffer}{{.name = {c_string('<' + field.name + '>e__FixedBuffer')}, .nameSpace = \"\", "
                           f".parent = &Korlex::gValueTypeClass, .declaringClass = &gClass_{ident}, "
                           f".flags = Korlex::kTypeSealed, .elementType = Korlex::kElementValueType, .isValueType = true, "
                           f".containsReferences = false, .instanceSize = static_cast<uint32_t>(Korlex::kObjectHeaderSize + "
                           f"{FIXED_BUFFER_SIZES[field.type_name] * field.fixed_buffer}), .fields = kFields_{buffer}}};")
                fixed_attr = ("{&Korlex::gFixedBufferAttributeClass, [] { return "
                              "Korlex::NewObject(&Korlex::gFixedBufferAttributeClass); }}")
                extra = [] if attrs == "{}" else [f"{attrs}[{i}]" for i in range(len(field.attributes))]
                out.append(f"const Korlex::AttributeInfo kFixedAttributes_{ident}_{field.name}[] = "
                           f"{{{', '.join([fixed_attr] + extra)}}};")
                attrs = f"kFixedAttributes_{ident}_{field.name}"
                record = f"&{buffer}"
            flags = ["Korlex::kFieldPublic" if field.public else "Korlex::kFieldPrivate"]
            if field.static:
                flags.append("Korlex::kFieldStatic")
            if field.not_serialized:
                flags.append("Korlex::kFieldNotSerialized")
            where = (f".staticAddress = &{klass.cpp_type}::{field.name}" if field.static else
                     f".offset = Korlex::FieldOffsets<{klass.cpp_type}>::{field.name}")
            if is_runtime_record(record):
                array_types.append((f"kFields_{ident}[{len(field_entries)}].type", record))
                type_expr = "nullptr"
            else:
                type_expr = record
            field_entries.append(f"    {{.name = {c_string(field.name)}, .flags = {' | '.join(flags)}, .type = {type_expr}, "
                                 f"{where}, .declaringClass = &gClass_{ident}, .attributes = {attrs}}},")
        if field_entries:
            out.append(f"Korlex::FieldInfo kFields_{ident}[] = {{")
            out.extend(field_entries)
            out.append("};")
        method_entries = []
        for method in klass.methods:
            params_name = "{}"
            if method.params:
                params_name = f"kParams_{ident}_{method.cpp_name}"
                entries = []
                for p_index, param in enumerate(method.params):
                    record = class_set.resolve(method.origin, param.type_name)[2]
                    type_expr = record
                    if is_runtime_record(record):
                        array_types.append((f"{params_name}[{p_index}].type", record))
                        type_expr = "nullptr"
                    entries.append(f"{{{c_string(param.name)}, {type_expr}, {str(param.by_ref).lower()}, "
                                   f"{str(param.out).lower()}}}")
                out.append(f"Korlex::ParameterInfo {params_name}[] = {{{', '.join(entries)}}};")
            ret_record = class_set.resolve(method.origin, method.returns, allow_void=True)[2]
            ret_expr = "nullptr" if ret_record == "&Korlex::gVoidClass" or is_runtime_record(ret_record) else ret_record
            if is_runtime_record(ret_record):
                array_types.append((f"kMethods_{ident}[{len(method_entries)}].returnType", ret_record))
            flags = "Korlex::kMethodPublic" + (" | Korlex::kMethodStatic" if method.static else "")
            if method.virtual or method.override or klass.interface:
                flags += " | Korlex::kMethodVirtual"
            # An interface method has no body of its own: callers find the implementation on the object.
            invoker = "nullptr" if klass.interface else f"Korlex::kInvokerOf<&{klass.cpp_type}::{method.cpp_name}>"
            # Parameterless instance methods without a result also get the direct call that skips the
            # argument array (script messages such as Update are called this way every frame).
            direct = ""
            if not klass.interface and not method.static and not method.params and \
                    ret_record == "&Korlex::gVoidClass":
                direct = f", .directCall = Korlex::kDirectCallOf<&{klass.cpp_type}::{method.cpp_name}>"
            if klass.interface:
                flags += " | Korlex::kMethodAbstract"
            overrides = ""
            if method.override:
                base, index = class_set.overridden(klass, method)
                overrides = f", .overrides = &kMethods_{base.identifier}[{index}]"
            method_entries.append(
                f"    {{.name = {c_string(method.name)}, .declaringClass = &gClass_{ident}, .flags = {flags}, "
                f".returnType = {ret_expr}, .parameters = {params_name}, "
                f".invoker = {invoker}{direct}{overrides}}},")
        if method_entries:
            out.append(f"Korlex::MethodInfo kMethods_{ident}[] = {{")
            out.extend(method_entries)
            out.append("};")
    out.append("} // namespace")
    out.append("")
    for klass in class_set.ordered:
        ident = klass.identifier
        parent = class_set.parent_class(klass)
        parent_expr = f"&gClass_{parent.identifier}" if parent else CORLIB_PARENTS[klass.parent][0]
        flags = ["0x1", "Korlex::kTypeSerializable"]
        if klass.abstract or klass.interface:
            flags.append("Korlex::kTypeAbstract")
        if klass.interface:
            flags.append("Korlex::kTypeInterface")
        if klass.sealed or klass.value_type:
            flags.append("Korlex::kTypeSealed")
        out.append(f"Korlex::Class gClass_{ident}{{")
        out.append(f"    .name = {c_string(klass.name)},")
        out.append(f"    .nameSpace = {c_string(klass.namespace)},")
        out.append(f"    .parent = {parent_expr},")
        out.append(f"    .flags = {' | '.join(flags)},")
        if klass.value_type:
            out.append("    .elementType = Korlex::kElementValueType,")
            out.append("    .isValueType = true,")
            out.append("    .containsReferences = false,")
            out.append(f"    .instanceSize = static_cast<uint32_t>(Korlex::kObjectHeaderSize + sizeof({klass.cpp_type})),")
        else:
            out.append(f"    .instanceSize = sizeof({klass.cpp_type}),")
        if klass.fields:
            out.append(f"    .fields = kFields_{ident},")
        if klass.methods:
            out.append(f"    .methods = kMethods_{ident},")
        if klass.attributes:
            out.append(f"    .attributes = kAttributes_{ident},")
        if klass.interfaces:
            out.append(f"    .interfaces = kInterfaces_{ident},")
        if not klass.value_type:
            out.append(f"    .construct = &Korlex::ConstructAs<{klass.cpp_type}>,")
        if klass.finalize:
            out.append(f"    .finalize = [](Korlex::Object* self) {{ static_cast<{klass.cpp_type}*>(self)->Finalize(); }},")
        out.append("};")
    out.append("} // namespace KorlexGeneratedRecords")
    out.append("")

    # StaticClass and the wrappers.
    for klass in class_set.ordered:
        out.append(f"Korlex::Class* {klass.cpp_type}::StaticClass()")
        out.append("{")
        out.append(f"    return &{record_name(klass)};")
        out.append("}")
        out.append("")
        for method in klass.methods:
            if not method.icall:
                continue
            ret = class_set.resolve(method.origin, method.returns, allow_void=True)[0]
            types = ([] if method.static else [f"{klass.cpp_type}*"]) + [
                cpp_parameter(class_set, method.origin, p) for p in method.params]
            args = ([] if method.static else ["this"]) + [p.name for p in method.params]
            out.append(f"{ret} {klass.cpp_type}::{method.cpp_name}({method_parameters(class_set, method)})")
            out.append("{")
            out.append(f"    using Body = {ret} (*)({', '.join(types)});")
            out.append(f"    static Korlex::ICallSlot<Body> slot{{{c_string(wrapper_signature(class_set, klass, method))}}};")
            out.append(f"    return slot.Resolve()({', '.join(args)});")
            out.append("}")
            out.append("")

    # Registration.
    out.append(f"bool RegisterManagedClasses_{set_name}()")
    out.append("{")
    out.append(f"    Korlex::Image* image = Korlex::RegisterImage({c_string(assembly)});")
    for alias in aliases:
        out.append(f"    Korlex::AddImageAlias(image, {c_string(alias)});")
    for place, record in array_types:
        out.append(f"    KorlexGeneratedRecords::{place} = {record.replace('&gClass_', '&KorlexGeneratedRecords::gClass_')};")
    out.append("    bool ok = true;")
    for klass in class_set.ordered:
        out.append(f"    ok = Korlex::RegisterClass(image, &{record_name(klass)}) && ok;")
    out.append("    return ok;")
    out.append("}")
    out.append("")
    out.append(f"void RegisterInternalCalls_{set_name}()")
    out.append("{")
    # Classes in case-insensitive order of their full names; a class's bodies in the order it declares them.
    for klass in sorted(class_set.ordered, key=lambda c: c.full_name.lower()):
        for method in klass.methods:
            if method.icall and method.body:
                out.append(f"    Korlex::AddInternalCall({c_string(registration_name(klass, method))}, "
                           f"&{klass.bindings_namespace}::{body_name(klass, method)});")
    out.append("}")
    out.append("")
    signatures = [wrapper_signature(class_set, k, m) for k in class_set.ordered for m in k.methods if m.icall]
    out.append(f"std::span<const char* const> GetManagedWrapperSignatures_{set_name}()")
    out.append("{")
    if signatures:
        out.append("    static const char* const kSignatures[] = {")
        for signature in signatures:
            out.append(f"        {c_string(signature)},")
        out.append("    };")
        out.append("    return kSignatures;")
    else:
        out.append("    return {};")
    out.append("}")
    return "\n".join(out) + "\n"


def emit_set_declarations(set_name):
    return (f"bool RegisterManagedClasses_{set_name}();\n"
            f"void RegisterInternalCalls_{set_name}();\n"
            f"std::span<const char* const> GetManagedWrapperSignatures_{set_name}();\n")


def generate(descriptions, set_name, assembly, aliases, include_prefix, header_name, bindings_name, texts=None,
             references=(), reference_headers=()):
    """Returns {file name: contents}; raises DescriptionError with every problem's place and reason.

    references: descriptions of another set whose classes this set's classes may derive from and use as
    types; that set's header (reference_headers) declares them and its source defines their records."""
    if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", set_name):
        raise DescriptionError(f"set name {set_name!r} is not a valid name")
    classes = [read_description(path, None if texts is None else texts[path]) for path in descriptions]
    if not classes:
        raise DescriptionError("no class descriptions given")
    referenced = [read_description(path, None if texts is None else texts.get(path)) for path in references]
    for klass in referenced:
        klass.external = True
    class_set = ClassSet(classes + referenced)
    origin = ", ".join(sorted(os.path.basename(p) for p in descriptions))
    header_include = f"{include_prefix}/{header_name}" if include_prefix else header_name
    bindings_include = f"{include_prefix}/{bindings_name}" if include_prefix else bindings_name
    header = emit_header(class_set, origin, reference_headers) + "\n" + emit_set_declarations(set_name)
    return {
        header_name: header,
        bindings_name: emit_bindings_header(class_set, header_include, origin),
        "source": emit_source(class_set, set_name, assembly, aliases, header_include, bindings_include, origin),
    }


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as existing:
            if existing.read() == text:
                return
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="utf-8") as output:
        output.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--set", required=True)
    parser.add_argument("--assembly", required=True)
    parser.add_argument("--alias", action="append", default=[])
    parser.add_argument("--header", required=True)
    parser.add_argument("--bindings", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--include-prefix", default="")
    parser.add_argument("--reference", action="append", default=[])
    parser.add_argument("--reference-header", action="append", default=[])
    parser.add_argument("descriptions", nargs="+")
    args = parser.parse_args(argv)
    try:
        outputs = generate(args.descriptions, args.set, args.assembly, args.alias, args.include_prefix,
                           os.path.basename(args.header), os.path.basename(args.bindings),
                           references=args.reference, reference_headers=args.reference_header)
    except DescriptionError as error:
        print(f"generate_managed_classes.py: error: {error}", file=sys.stderr)
        return 1
    write_if_changed(args.header, outputs[os.path.basename(args.header)])
    write_if_changed(args.bindings, outputs[os.path.basename(args.bindings)])
    write_if_changed(args.source, outputs["source"])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
