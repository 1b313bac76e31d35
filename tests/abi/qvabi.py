#!/usr/bin/python3
"""Writes the ABI tier's sources from the platform headers.

The headers that declare the game's three libraries are compiled by clang for
Microsoft's ABI (i686-pc-windows-msvc, freestanding); its AST gives every
interface, record and export, its record dump the records as Microsoft's
compiler lays them out, its vtable dump the slot of every operation. From
that model this script writes:

  QVAbiMsvcMatrix.cpp    the libraries' side of the call matrix: a recording
                         implementation of every slot of every interface the
                         libraries hand out, and calls of ours the way their
                         code makes them (one source; QVABI_MISMATCH_VDTOR or
                         QVABI_MISMATCH_STDCALL build it on interfaces that
                         have a virtual destructor first or __stdcall members)
  QVAbiGccMatrix.inc     our side: a call of every slot with distinct
                         values, what each must record and give back, the
                         handlers the libraries call, and every record's
                         layout as Microsoft's compiler has it
  QVAbiMsvcEngine.cpp,   adapters that put a Microsoft-ABI library between the
  QVAbiMsvcRepresent.cpp programs and each stand-in: every object handed out
                         is wrapped, every handler of ours is called through
                         a proxy from a stack aligned to 4
  QVAbiBaseExports.rsp   lld-link options that forward the base library's
                         exports (all but KThread's) to the stand-in

Usage: qvabi.py --clang CLANG --include DIR --root SOURCE_ROOT --out DIR HEADER...
"""

import argparse
import json
import os
import re
import subprocess
import sys

# The interfaces the libraries call and we implement, and those that never
# cross; every other interface in the headers is one the libraries hand us.
CALLED_BY_LIBRARIES = {"IQV3DAnimationEventHandler"}
NOT_CROSSING = {"IQV3DSoundShellHolder"}
# Exports of the stand-in's own that the game's library does not have.
STANDIN_ADDITIONS = {"g_ListGameFiles", "g_ReadTabIntColumns"}
# The library each header declares.
LIBRARY_OF_HEADER = {"QVBase.h": "base", "QV3DEngine.h": "engine", "BraskRepresent.h": "represent"}
# The placeholder in the slot of Microsoft's deleting destructor.
DESTRUCTOR_PLACEHOLDER = "ReservedDestructor"

CLANG_MSVC = ["--target=i686-pc-windows-msvc", "-ffreestanding", "-fno-exceptions", "-fno-rtti", "-std=c++17"]

BANNER = "// Written by tests/abi/qvabi.py from the platform headers; do not edit.\n"


def fail(text):
    sys.stderr.write("qvabi.py: %s\n" % text)
    sys.exit(1)


# ---------------------------------------------------------------- types

INTEGERS = {
    "char": 1, "signed char": 1, "unsigned char": 1, "bool": 1,
    "short": 2, "unsigned short": 2,
    "int": 4, "unsigned int": 4, "long": 4, "unsigned long": 4,
    "long long": 8, "unsigned long long": 8,
}


class Type:
    """A type as the AST spells it, with what the tier needs to know of it."""

    def __init__(self, node, model):
        self.spelling = node["qualType"]
        self.canonical = node.get("desugaredQualType", self.spelling)
        text = re.sub(r"\b(const|volatile|struct|class|enum)\b", "", self.canonical).strip()
        text = re.sub(r"\s+", " ", text)
        self.pointee = None          # the interface a pointer points to
        self.out_pointee = None      # the interface a pointer to a pointer points to
        if text == "void":
            self.kind, self.size = "void", 0
        elif "(*)" in text or text.endswith("*"):
            self.kind, self.size = "pointer", 4
            m = re.match(r"^(\w+) \*$", text)
            if m and m.group(1) in model.interface_names:
                self.pointee = m.group(1)
            m = re.match(r"^(\w+) \* ?\*$", text)
            if m and m.group(1) in model.interface_names:
                self.out_pointee = m.group(1)
        elif text in ("float",):
            self.kind, self.size = "float", 4
        elif text in ("double", "long double"):
            self.kind, self.size = "float", 8
        elif text in INTEGERS:
            self.kind, self.size = "integer", INTEGERS[text]
        elif text in model.record_names:
            self.kind, self.size = "record", None      # from the layout dump
            self.record = text
        elif text in model.enum_names:
            self.kind, self.size = "integer", 4
        else:
            fail("a type the tier does not know: %s" % self.canonical)

    def cpp(self, qualify=()):
        """The spelling, with the interfaces named in qualify taken from the global namespace."""
        text = self.spelling
        for name in qualify:
            text = re.sub(r"(?<![\w:])%s\b" % name, "::" + name, text)
        return text


def split_function_type(text):
    """'R (A, B) __attribute__((thiscall))' -> ('R', 'A, B', variadic)."""
    text = re.sub(r"\s*__attribute__\(\(\w+\)\)", "", text)
    text = re.sub(r"\s*(noexcept|const)\s*$", "", text).strip()
    depth = 0
    for i in range(len(text) - 1, -1, -1):
        if text[i] == ")":
            depth += 1
        elif text[i] == "(":
            depth -= 1
            if depth == 0:
                params = text[i + 1:-1]
                return text[:i].strip(), params, params.endswith("...")
    fail("not a function type: %s" % text)


# ---------------------------------------------------------------- the model

class Method:
    def __init__(self, interface, node, index, model):
        self.interface = interface
        self.name = node["name"]
        self.index = index                       # in declaration order: our compiler's slot
        ret, params_text, self.variadic = split_function_type(node["type"]["qualType"])
        self.params = []
        for p in node.get("inner", []):
            if p["kind"] == "ParmVarDecl":
                self.params.append((p.get("name") or "a%d" % len(self.params), Type(p["type"], model)))
        self.ret = Type({"qualType": ret, "desugaredQualType": self.desugar(ret, model)}, model)
        self.params_text = params_text
        self.msvc_slot = None

    @staticmethod
    def desugar(spelling, model):
        # the return type comes as text: its typedefs are looked up by name
        text = spelling
        for name, canonical in model.typedefs.items():
            text = re.sub(r"(?<![\w:])%s\b" % re.escape(name), canonical, text)
        return text

    @property
    def id(self):
        return "QVABI_METHOD_ID(%d, %d)" % (self.interface.number, self.index)

    def key(self):
        return self.name + "(" + re.sub(r"\s+", "", self.params_text) + ")"

    def member_pointer_type(self, qualify=()):
        params = ", ".join(t.cpp(qualify) for _, t in self.params)
        return "%s (%s::*)(%s)" % (self.ret.cpp(qualify), self.interface.name, params)


class Interface:
    def __init__(self, node, header, model):
        self.name = node["name"]
        self.header = header
        self.library = LIBRARY_OF_HEADER[header]
        self.node = node
        self.number = None
        self.methods = []
        self.has_virtual_destructor = False

    def load(self, model):
        for child in self.node.get("inner", []):
            if child["kind"] == "CXXMethodDecl" and child.get("virtual"):
                self.methods.append(Method(self, child, len(self.methods), model))
            elif child["kind"] == "CXXDestructorDecl" and child.get("virtual"):
                self.has_virtual_destructor = True

    @property
    def direction(self):
        if self.name in CALLED_BY_LIBRARIES:
            return "ours"
        if self.name in NOT_CROSSING:
            return "none"
        return "library"


class Export:
    def __init__(self, node, header, model):
        self.name = node["name"]
        self.library = LIBRARY_OF_HEADER[header]
        ret, params_text, self.variadic = split_function_type(node["type"]["qualType"])
        self.params = [(p.get("name") or "a%d" % i, Type(p["type"], model))
                       for i, p in enumerate(c for c in node.get("inner", []) if c["kind"] == "ParmVarDecl")]
        self.ret = Type({"qualType": ret, "desugaredQualType": Method.desugar(ret, model)}, model)


class Model:
    def __init__(self, args):
        self.args = args
        self.interfaces = []
        self.records = {}          # name -> {"size", "align", "fields": [(path, offset)]}
        self.record_order = []
        self.exports = []
        self.typedefs = {}
        self.interface_names = set()
        self.record_names = set()
        self.enum_names = set()

    # -- clang

    def clang(self, source, extra):
        command = [self.args.clang] + CLANG_MSVC + ["-I", self.args.include, "-I", self.args.root] + extra + \
                  ["-x", "c++", "-"]
        run = subprocess.run(command, input=source.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if run.returncode != 0:
            fail("clang for Microsoft's ABI refused the headers:\n" + run.stderr.decode(errors="replace"))
        return run.stdout.decode(errors="replace")

    def includes(self):
        return "".join('#include "platform/%s"\n' % h for h in self.args.headers)

    def load(self):
        ast = json.loads(self.clang(self.includes(), ["-fsyntax-only", "-Xclang", "-ast-dump=json"]))
        declarations = []
        state = {"file": None}
        self.walk(ast, state, declarations, None)

        for node, header in declarations:
            kind = node["kind"]
            if kind == "TypedefDecl":
                t = node.get("type", {})
                self.typedefs[node["name"]] = t.get("desugaredQualType", t.get("qualType"))
            elif kind == "EnumDecl" and node.get("name"):
                self.enum_names.add(node["name"])
            elif kind == "CXXRecordDecl" and node.get("completeDefinition") and node.get("name"):
                virtual = any(c["kind"] in ("CXXMethodDecl", "CXXDestructorDecl") and c.get("virtual")
                              for c in node.get("inner", []))
                if virtual:
                    self.interfaces.append(Interface(node, header, self))
                    self.interface_names.add(node["name"])
                else:
                    self.record_names.add(node["name"])
                    self.record_order.append(node["name"])
        # records named through a typedef of their own (typedef struct _X {...} X)
        for name, canonical in list(self.typedefs.items()):
            tag = re.sub(r"^struct ", "", canonical or "")
            if tag in self.record_names:
                self.record_names.add(name)
        for number, interface in enumerate(self.interfaces):
            interface.number = number
            interface.load(self)
        for node, header in declarations:
            if node["kind"] == "FunctionDecl" and node.get("_extern_c") and not node.get("inline") and \
                    not any(c["kind"] == "CompoundStmt" for c in node.get("inner", [])) and \
                    node["name"] not in STANDIN_ADDITIONS:
                self.exports.append(Export(node, header, self))
        self.load_dumps()

    def walk(self, node, state, out, linkage):
        """Every declaration of the library headers, in order. Clang's JSON
        names a location's file only where it changes from the location
        printed before, so every location is followed, in the order printed."""
        def follow(loc):
            if not loc:
                return
            for sub in ("spellingLoc", "expansionLoc"):
                follow(loc.get(sub))
            if "file" in loc:
                state["file"] = loc["file"]

        follow(node.get("loc"))
        at = state["file"]
        rng = node.get("range") or {}
        follow(rng.get("begin"))
        follow(rng.get("end"))
        if linkage:
            node["_extern_c"] = True
        header = os.path.basename(at) if at else None
        top = node.get("kind") in ("CXXRecordDecl", "FunctionDecl", "TypedefDecl", "EnumDecl")
        if top and header in LIBRARY_OF_HEADER and os.path.basename(os.path.dirname(at)) == "platform":
            out.append((node, header))
        elif node.get("kind") == "TypedefDecl":
            # the Windows types, wherever they come from
            t = node.get("type", {})
            self.typedefs[node["name"]] = t.get("desugaredQualType", t.get("qualType"))
        for child in node.get("inner", []) or []:
            self.walk(child, state, out,
                      linkage or (node.get("kind") == "LinkageSpecDecl" and node.get("language") == "C"))

    def load_dumps(self):
        probe = self.includes()
        for name in self.record_order:
            probe += "static_assert(sizeof(%s) > 0, \"\");\n" % name
        for i, interface in enumerate(self.interfaces):
            if interface.methods:
                m = interface.methods[0]
                probe += "auto qvabi_probe_%d = static_cast<%s>(&%s::%s);\n" % (
                    i, m.member_pointer_type(), interface.name, m.name)
        dump = self.clang(probe, ["-S", "-emit-llvm", "-o", os.devnull,
                                  "-Xclang", "-fdump-record-layouts", "-Xclang", "-fdump-vtable-layouts"])
        self.parse_records(dump)
        self.parse_vtables(dump)
        for name in self.record_order:
            if name not in self.records:
                fail("no layout of %s in clang's dump" % name)
        for interface in self.interfaces:
            for m in interface.methods:
                if m.msvc_slot is None:
                    fail("no slot of %s::%s in clang's dump" % (interface.name, m.name))
            for _, t in [(None, m.ret) for m in interface.methods] + [p for m in interface.methods for p in m.params]:
                if t.kind == "record":
                    t.size = self.records[t.record]["size"]
        for e in self.exports:
            for _, t in e.params + [(None, e.ret)]:
                if t.kind == "record":
                    t.size = self.records[t.record]["size"]

    def parse_records(self, dump):
        for block in dump.split("*** Dumping AST Record Layout")[1:]:
            lines = block.strip("\n").split("\n")
            head = re.match(r"^\s*0 \| (?:struct|class) (\w+)", lines[0])
            if not head or head.group(1) not in self.record_order:
                continue
            name = head.group(1)
            fields, stack = [], []
            size = align = None
            for line in lines[1:]:
                m = re.match(r"^\s*(\d+) \|( +)(.*)$", line)
                if m:
                    depth = (len(m.group(2)) - 1) // 2
                    text = m.group(3)
                    if text.startswith("("):
                        continue
                    field = text.split()[-1]
                    del stack[depth - 1:]
                    stack.append(field)
                    fields.append((".".join(stack), int(m.group(1))))
                    continue
                m = re.search(r"\[sizeof=(\d+), align=(\d+)", line)
                if m:
                    size, align = int(m.group(1)), int(m.group(2))
                    break
            self.records[name] = {"size": size, "align": align, "fields": fields}

    def parse_vtables(self, dump):
        by_name = {i.name: i for i in self.interfaces}
        for m in re.finditer(r"VFTable indices for '(\w+)' \(\d+ entr(?:y|ies)\)\.\n((?:.+\n)*)", dump):
            interface = by_name.get(m.group(1))
            if not interface:
                continue
            for line in m.group(2).split("\n"):
                e = re.match(r"^\s*(\d+) \| .*?\b%s::(~?\w+)\((.*)\)" % interface.name, line)
                if not e:
                    continue
                key = e.group(2) + "(" + re.sub(r"\s+", "", e.group(3)) + ")"
                for method in interface.methods:
                    if method.key() == key:
                        method.msvc_slot = int(e.group(1))


# ---------------------------------------------------------------- writing

def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def library_interfaces(model):
    return [i for i in model.interfaces if i.direction == "library"]


def our_interfaces(model):
    return [i for i in model.interfaces if i.direction == "ours"]


def write(path, text):
    old = None
    if os.path.exists(path):
        with open(path) as f:
            old = f.read()
    if old != text:
        with open(path, "w") as f:
            f.write(text)


def arg_values(method, qualify=(), value="QVAbiValue"):
    return ", ".join("%s<%s>(QVABI_ARG_SEED(%s, %d))" % (value, t.cpp(qualify), method.id, n)
                     for n, (_, t) in enumerate(method.params))


def views(model):
    """Declarations of the interfaces as a library with another shape would
    have them, in namespace qvabi_view: a virtual destructor first, or
    __stdcall members. Types are taken from the global namespace."""
    names = sorted(model.interface_names, key=len, reverse=True)
    out = ["namespace qvabi_view\n{\n"]
    for interface in model.interfaces:
        out.append("class %s\n{\npublic:\n" % interface.name)
        out.append("#ifdef QVABI_MISMATCH_VDTOR\n    virtual ~%s() {}\n#endif\n" % interface.name)
        for m in interface.methods:
            params = ", ".join("%s %s" % (t.cpp(names), n) for n, t in m.params)
            out.append("    virtual %s QVABI_CC %s(%s) = 0;\n" % (m.ret.cpp(names), m.name, params))
        out.append("};\n")
    out.append("}  // namespace qvabi_view\n")
    return "".join(out)


def write_msvc_matrix(model, out):
    names = sorted(model.interface_names, key=len, reverse=True)
    text = [BANNER, """// The libraries' side of the call matrix.
#include "QVAbiRuntime.h"
#include "tests/abi/QVAbiShared.h"

%s
#if defined(QVABI_MISMATCH_VDTOR) || defined(QVABI_MISMATCH_STDCALL)
#ifdef QVABI_MISMATCH_STDCALL
#define QVABI_CC __stdcall
#else
#define QVABI_CC
#endif
%s
#define QVABI_VIEW qvabi_view::
#else
#define QVABI_CC
#define QVABI_VIEW
#endif

namespace
{

QVABI_CALL_RECORD s_Record;

template <typename T> struct KIsPointer { enum { VALUE = 0 }; };
template <typename T> struct KIsPointer<T*> { enum { VALUE = 1 }; };

// the value of an argument to our side: the seeded one, or for pointers null
// when the callee follows them (our own handlers)
BOOL s_bNullPointers = FALSE;
template <typename T>
T QVAbiArgument(unsigned uSeed)
{
    if (KIsPointer<T>::VALUE && s_bNullPointers)
        return T();
    return QVAbiValue<T>(uSeed);
}

""" % ("".join('#include "platform/%s"\n' % h for h in model.args.headers), views(model))]

    for interface in library_interfaces(model):
        cls = "KAbiImpl_%s" % interface.name
        text.append("class %s : public QVABI_VIEW %s\n{\npublic:\n" % (cls, interface.name))
        text.append("#ifdef QVABI_MISMATCH_VDTOR\n    ~%s() { QVAbiRecordCall(&s_Record, QVABI_DESTRUCTOR_ID(%d), this); }\n#endif\n"
                    % (cls, interface.number))
        for m in interface.methods:
            params = ", ".join("%s %s" % (t.cpp(names), n) for n, t in m.params)
            record = "".join(", " + n for n, _ in m.params)
            body = "QVAbiRecordCall(&s_Record, %s, this%s);" % (m.id, record)
            if m.ret.kind != "void":
                body += " return QVAbiValue<%s>(QVABI_RESULT_SEED(%s));" % (m.ret.cpp(names), m.id)
            text.append("    %s QVABI_CC %s(%s) override { %s }\n" % (m.ret.cpp(names), m.name, params, body))
        text.append("};\n\n")

    # our handlers called as the libraries' code calls them
    for interface in our_interfaces(model):
        view = "KAbiView_%s" % interface.name
        text.append("class %s\n{\npublic:\n" % view)
        for m in interface.methods:
            if m.index == 0 and m.name == DESTRUCTOR_PLACEHOLDER:
                text.append("    virtual ~%s() {}   // Microsoft's deleting destructor, in the placeholder's slot\n" % view)
                continue
            params = ", ".join("%s %s" % (t.cpp(names), n) for n, t in m.params)
            text.append("    virtual %s %s(%s) = 0;\n" % (m.ret.cpp(names), m.name, params))
        text.append("};\n\n")
    text.append("""void*              s_pvHandler;
QVABI_HANDLER_CALL s_HandlerCall;
unsigned           s_uBefore;
unsigned           s_uAfter;

// only globals after the call: a callee that took the wrong number of bytes
// leaves the stack pointer wrong until this frame's end
#define QVABI_STACK_BEFORE() __asm__ __volatile__("movl %%esp, %0" : "=m"(s_uBefore) : : "memory")
#define QVABI_STACK_AFTER()  __asm__ __volatile__("movl %%esp, %0" : "=m"(s_uAfter) : : "memory")

""")
    bodies = []
    for interface in our_interfaces(model):
        view = "KAbiView_%s" % interface.name
        for m in interface.methods:
            fn = "HandlerBody_%d_%d" % (interface.number, m.index)
            bodies.append((interface.number, m.index, fn))
            text.append("void %s(void*)\n{\n    %s* p = (%s*)s_pvHandler;\n    QVABI_STACK_BEFORE();\n" % (fn, view, view))
            if m.index == 0 and m.name == DESTRUCTOR_PLACEHOLDER:
                text.append("    delete p;\n")
            elif m.ret.kind == "void":
                text.append("    p->%s(%s);\n" % (m.name, arg_values(m, names, "QVAbiArgument")))
            else:
                text.append("    *(%s*)(void*)s_HandlerCall.abyResult = p->%s(%s);\n"
                            % (m.ret.cpp(names), m.name, arg_values(m, names, "QVAbiArgument")))
            text.append("    QVABI_STACK_AFTER();\n}\n\n")

    text.append("}  // namespace\n\n")
    text.append("extern \"C\" __declspec(dllexport) void* QVAbiCreateObject(int nInterface)\n{\n")
    text.append("    void* pvObject = 0;\n    switch (nInterface)\n    {\n")
    for interface in library_interfaces(model):
        text.append("    case %d: pvObject = QVAbiAllocate(sizeof(KAbiImpl_%s)); if (pvObject) new (pvObject) KAbiImpl_%s; break;\n"
                    % (interface.number, interface.name, interface.name))
    text.append("    }\n    return pvObject;\n}\n\n")
    text.append("""extern "C" __declspec(dllexport) QVABI_CALL_RECORD* QVAbiRecord()
{
    return &s_Record;
}

// Calls slot nSlot of the handler pvHandler of interface nInterface with the
// stack pointer at 16n + uMisalignment where the thunk calls the body (the
// body's own frame comes on top: the four misalignments give the handler the
// four alignments in some order). bNullPointers: pointers passed are null.
extern "C" __declspec(dllexport) int QVAbiCallHandler(void* pvHandler, int nInterface, int nSlot, unsigned uMisalignment,
                                                     int bNullPointers, QVABI_HANDLER_CALL* pCall)
{
    void (*pfnBody)(void*) = 0;

""")
    for number, index, fn in bodies:
        text.append("    if (nInterface == %d && nSlot == %d) pfnBody = %s;\n" % (number, index, fn))
    text.append("""    if (!pfnBody)
        return 0;
    s_pvHandler    = pvHandler;
    s_bNullPointers = bNullPointers;
    for (unsigned i = 0; i < sizeof(s_HandlerCall.abyResult); ++i)
        s_HandlerCall.abyResult[i] = 0;
    QVAbiAlignedCall(pfnBody, 0, uMisalignment);
    s_HandlerCall.nStackMoved = (int)(s_uAfter - s_uBefore);
    *pCall = s_HandlerCall;
    return 1;
}
""")
    write(os.path.join(out, "QVAbiMsvcMatrix.cpp"), "".join(text))


def write_gcc_matrix(model, out):
    text = [BANNER, "// Our side of the call matrix; included by tests/abi/QVAbiMatrix.cpp.\n\n"]
    libs = library_interfaces(model)
    ours = our_interfaces(model)

    # the calls
    for interface in libs:
        for m in interface.methods:
            text.append("QVABI_CALLER void QVAbiCall_%d_%d()\n{\n    %s* p = (%s*)g_pvAbiObject;\n    QVABI_STACK_BEFORE();\n"
                        % (interface.number, m.index, interface.name, interface.name))
            call = "p->%s(%s)" % (m.name, arg_values(m))
            if m.ret.kind == "void":
                text.append("    %s;\n" % call)
            else:
                text.append("    *(%s*)(void*)g_abyAbiResult = %s;\n" % (m.ret.cpp(), call))
            text.append("    QVABI_STACK_AFTER();\n}\n\n")

    # what each call must record
    for interface in libs + ours:
        for m in interface.methods:
            text.append("void QVAbiExpect_%d_%d(QVABI_EXPECTED* pExpected)\n{\n" % (interface.number, m.index))
            if interface in ours and m.index == 0 and m.name == DESTRUCTOR_PLACEHOLDER:
                # delete pushes the flags 1 and drops what comes back
                text.append("    QVAbiExpectArg(pExpected, 1u);\n}\n\n")
                continue
            for n, (_, t) in enumerate(m.params):
                text.append("    QVAbiExpectArg(pExpected, QVAbiValue<%s>(QVABI_ARG_SEED(%s, %d)));\n" % (t.cpp(), m.id, n))
            if m.ret.kind != "void":
                text.append("    QVAbiExpectResult(pExpected, QVAbiValue<%s>(QVABI_RESULT_SEED(%s)));\n" % (m.ret.cpp(), m.id))
            text.append("}\n\n")

    # our recording handlers
    for interface in ours:
        cls = "KAbiRecordingHandler_%s" % interface.name
        text.append("class %s : public %s\n{\npublic:\n" % (cls, interface.name))
        for m in interface.methods:
            params = ", ".join("%s %s" % (t.cpp(), n) for n, t in m.params)
            record = "".join(", " + n for n, _ in m.params)
            entry = "QVABI_OUR_ENTRY(%s); " % m.params[0][0] if m.params else ""
            body = "%sQVAbiRecordCall(&g_AbiOurRecord, %s, this%s);" % (entry, m.id, record)
            if m.index == 0 and m.name == DESTRUCTOR_PLACEHOLDER:
                body += " return this;"
            elif m.ret.kind != "void":
                body += " return QVAbiValue<%s>(QVABI_RESULT_SEED(%s));" % (m.ret.cpp(), m.id)
            text.append("    %s %s(%s) override { %s }\n" % (m.ret.cpp(), m.name, params, body))
        text.append("};\n\n")

    # the tables
    text.append("const QVABI_METHOD g_aAbiMethod[] = {\n")
    for interface in libs + ours:
        for m in interface.methods:
            caller = "QVAbiCall_%d_%d" % (interface.number, m.index) if interface in libs else "NULL"
            deleting = "true" if (interface in ours and m.index == 0 and m.name == DESTRUCTOR_PLACEHOLDER) else "false"
            text.append("    { %d, %d, %s, %s, %d, QVSlotOf(static_cast<%s>(&%s::%s)), %s, QVAbiExpect_%d_%d, %s },\n" % (
                interface.number, m.index, cpp_string(interface.name), cpp_string(m.name), m.msvc_slot,
                m.member_pointer_type(), interface.name, m.name,
                caller, interface.number, m.index, deleting))
    text.append("};\n\n")
    text.append("const QVABI_INTERFACE g_aAbiInterface[] = {\n")
    for interface in libs + ours:
        maker = "[]() -> void* { return static_cast<%s*>(new KAbiRecordingHandler_%s); }" % (interface.name, interface.name) \
            if interface in ours else "NULL"
        text.append("    { %d, %s, %s, %s },\n" % (interface.number, cpp_string(interface.name),
                                                    "true" if interface in ours else "false", maker))
    text.append("};\n\n")

    # the records as Microsoft's compiler lays them out
    text.append("const QVABI_LAYOUT g_aAbiLayout[] = {\n")
    for name in model.record_order:
        record = model.records[name]
        text.append("    { %s, \"sizeof\", %d, sizeof(%s) },\n" % (cpp_string(name), record["size"], name))
        text.append("    { %s, \"alignof\", %d, alignof(%s) },\n" % (cpp_string(name), record["align"], name))
        for path, offset in record["fields"]:
            text.append("    { %s, %s, %d, __builtin_offsetof(%s, %s) },\n" % (cpp_string(name), cpp_string(path), offset, name, path))
    text.append("};\n")
    write(os.path.join(out, "QVAbiGccMatrix.inc"), "".join(text))


def write_adapter(model, library, inner_file, out):
    names = sorted(model.interface_names, key=len, reverse=True)
    wrapped = [i for i in library_interfaces(model) if i.library == library]
    proxied = [i for i in our_interfaces(model) if i.library == library]
    exports = [e for e in model.exports if e.library == library]
    headers = [h for h in model.args.headers if LIBRARY_OF_HEADER[h] == library]
    building = {"engine": "QV3DENGINE_BUILDING", "represent": "BRASKREPRESENT_BUILDING"}[library]
    text = [BANNER, """// The %s library's adapter: Microsoft's ABI between the programs and
// the stand-in (%s, beside this library). Every object the stand-in hands out
// is wrapped before the program sees it, and what the program hands back is
// unwrapped; a handler of ours reaches the stand-in as a proxy, which calls it
// from a stack aligned to 4 only. Wrappers are found by the inner object's
// address and live as long as the process.
#define %s
#include "QVAbiRuntime.h"
%s
namespace
{

template <typename T> T QVAbiIn(T v) { return v; }
template <typename T> T QVAbiOut(T v) { return v; }

""" % (library, inner_file, building, "".join('#include "platform/%s"\n' % h for h in headers))]
    for interface in wrapped:
        text.append("class KWrap_%s;\ninline %s* QVAbiIn(%s* p);\ninline %s* QVAbiOut(%s* p);\n" % (
            interface.name, interface.name, interface.name, interface.name, interface.name))
    for interface in proxied:
        text.append("inline %s* QVAbiIn(%s* p);\n" % (interface.name, interface.name))
    text.append("\n")
    if library == "engine":
        text.append("""// As a Direct3D 9 engine that made its device without D3DCREATE_FPU_PRESERVE:
// the calling thread's x87 unit at 24-bit precision from Init on.
void QVAbiSinglePrecision()
{
    unsigned short wWord = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(wWord));
    wWord = (unsigned short)(wWord & ~0x0300);
    __asm__ __volatile__("fldcw %0" : : "m"(wWord));
}

""")

    def forward(m, target):
        args, pre, post = [], [], []
        for n, t in m.params:
            if t.out_pointee and t.out_pointee in {i.name for i in wrapped}:
                pre.append("    %s* pInner_%s = NULL;\n" % (t.out_pointee, n))
                args.append("%s ? &pInner_%s : NULL" % (n, n))
                post.append("    if (%s)\n        *%s = pInner_%s ? QVAbiOut(pInner_%s) : NULL;\n" % (n, n, n, n))
            else:
                args.append("QVAbiIn(%s)" % n)
        call = "%s->%s(%s)" % (target, m.name, ", ".join(args))
        body = "".join(pre)
        if m.ret.kind == "void":
            body += "    %s;\n" % call + "".join(post)
        else:
            body += "    %s r = QVAbiOut(%s);\n" % (m.ret.cpp(names), call) + "".join(post) + "    return r;\n"
        return body

    for interface in wrapped:
        cls = "KWrap_%s" % interface.name
        text.append("class %s : public %s\n{\npublic:\n    explicit %s(%s* pInner) : m_pInner(pInner) {}\n    %s* m_pInner;\n\n"
                    % (cls, interface.name, cls, interface.name, interface.name))
        for m in interface.methods:
            params = ", ".join("%s %s" % (t.cpp(names), n) for n, t in m.params)
            text.append("    %s %s(%s) override\n    {\n" % (m.ret.cpp(names), m.name, params))
            body = forward(m, "m_pInner")
            if library == "engine" and interface.name == "IQV3DEngineManager" and m.name == "Init":
                body = body.replace("    return r;\n", "    QVAbiSinglePrecision();\n    return r;\n")
            text.append("".join("    " + line + "\n" for line in body.rstrip("\n").split("\n")))
            text.append("    }\n")
        text.append("};\n\n")
        text.append("""inline %s* QVAbiIn(%s* p)
{
    return p ? static_cast<%s*>(p)->m_pInner : p;
}

inline %s* QVAbiOut(%s* p)
{
    return QVAbiWrapperOf<%s>(p);
}

""" % (interface.name, interface.name, cls, interface.name, interface.name, cls))

    for interface in proxied:
        cls = "KProxy_%s" % interface.name
        text.append("class %s : public %s\n{\npublic:\n    explicit %s(%s* pOuter) : m_pOuter(pOuter) {}\n    %s* m_pOuter;\n\n"
                    % (cls, interface.name, cls, interface.name, interface.name))
        for m in interface.methods:
            params = ", ".join("%s %s" % (t.cpp(names), n) for n, t in m.params)
            fields = "".join("        %s %s;\n" % (t.cpp(names), n) for n, t in m.params)
            if m.ret.kind != "void":
                fields += "        %s r;\n" % m.ret.cpp(names)
            init = ", ".join(["this"] + [n for n, _ in m.params])
            call_args = ", ".join("QVAbiOut(c->%s)" % n for n, _ in m.params)
            store = "c->r = " if m.ret.kind != "void" else ""
            text.append("    %s %s(%s) override\n    {\n" % (m.ret.cpp(names), m.name, params))
            text.append("        struct KCALL\n        {\n            %s* pProxy;\n%s        } Call = { %s };\n"
                        % (cls, fields.replace("        ", "            "), init))
            text.append("        QVAbiAlignedCall([](void* pv) { KCALL* c = (KCALL*)pv; %sc->pProxy->m_pOuter->%s(%s); }, &Call, 4);\n"
                        % (store, m.name, call_args))
            if m.ret.kind != "void":
                text.append("        return Call.r;\n")
            text.append("    }\n")
        text.append("};\n\n")
        text.append("""inline %s* QVAbiIn(%s* p)
{
    return QVAbiWrapperOf<%s>(p);
}

""" % (interface.name, interface.name, cls))

    text.append("void* s_apfnInner[%d];\n\n" % max(1, len(exports)))
    text.append("""// The stand-in's export, from %s beside this library.
void* InnerExport(int nIndex, const char* pcszName)
{
    static HMODULE s_hInner = NULL;
    char szPath[MAX_PATH];
    if (!s_apfnInner[nIndex])
    {
        if (!s_hInner && QVAbiBesideMe("%s", szPath))
            s_hInner = LoadLibraryA(szPath);
        if (s_hInner)
            s_apfnInner[nIndex] = GetProcAddress(s_hInner, pcszName);
    }
    return s_apfnInner[nIndex];
}

}  // namespace

""" % (inner_file, inner_file))
    for n, e in enumerate(exports):
        params = ", ".join("%s %s" % (t.cpp(names), name) for name, t in e.params)
        types = ", ".join(t.cpp(names) for _, t in e.params)
        text.append("extern \"C\" %s %s(%s)\n{\n" % (e.ret.cpp(names), e.name, params))
        text.append("    typedef %s (*PFN)(%s);\n    PFN pfnInner = (PFN)InnerExport(%d, %s);\n" % (e.ret.cpp(names), types, n, cpp_string(e.name)))
        fake = Method.__new__(Method)
        fake.name, fake.params, fake.ret = "", e.params, e.ret
        body = forward(fake, "pfnInner").replace("pfnInner->(", "pfnInner(")
        if e.ret.kind == "void":
            text.append("    if (!pfnInner)\n        return;\n" + body)
        else:
            failure = "E_FAIL" if e.ret.spelling == "HRESULT" else "(%s)0" % e.ret.cpp(names)
            text.append("    if (!pfnInner)\n        return %s;\n" % failure + body)
        text.append("}\n\n")
    write(os.path.join(out, "QVAbiMsvc%s.cpp" % library.capitalize()), "".join(text))


def write_base_exports(model, out):
    lines = ["/export:%s=Radiva_Vod5_Standin.%s" % (e.name, e.name) for e in model.exports if e.library == "base"]
    write(os.path.join(out, "QVAbiBaseExports.rsp"), "\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--clang", required=True)
    parser.add_argument("--include", required=True, help="the Windows names for clang's Microsoft target")
    parser.add_argument("--root", required=True, help="the source tree")
    parser.add_argument("--out", required=True)
    parser.add_argument("headers", nargs="+", help="the library headers, as named under platform/")
    args = parser.parse_args()
    for h in args.headers:
        if h not in LIBRARY_OF_HEADER:
            fail("%s declares none of the libraries" % h)

    model = Model(args)
    model.load()
    for interface in model.interfaces:
        if interface.direction != "none" and interface.has_virtual_destructor:
            fail("%s has a virtual destructor: one slot under Microsoft's compiler, two under ours" % interface.name)
    os.makedirs(args.out, exist_ok=True)
    write_msvc_matrix(model, args.out)
    write_gcc_matrix(model, args.out)
    write_adapter(model, "engine", "QV3DEngine_Standin.dll", args.out)
    write_adapter(model, "represent", "BraskRepresent_Standin.dll", args.out)
    write_base_exports(model, args.out)
    summary = {
        "interfaces": {i.name: {"direction": i.direction, "library": i.library,
                                "slots": [[m.name, m.index, m.msvc_slot] for m in i.methods]}
                       for i in model.interfaces},
        "records": model.records,
        "exports": [[e.library, e.name] for e in model.exports],
    }
    write(os.path.join(args.out, "QVAbiModel.json"), json.dumps(summary, indent=1, sort_keys=True) + "\n")


if __name__ == "__main__":
    main()
