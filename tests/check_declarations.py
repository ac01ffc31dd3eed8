#!/usr/bin/env python3
"""The public header declares every exported function by its own name.

Usage: check_declarations.py EXPORTS_LIST INCLUDE_DIR

EXPORTS_LIST is the sorted list of exported names that the build writes from
sdk/exports/*.exports. The check reads the headers of INCLUDE_DIR as text, as
a C programmer would, and fails when
  - an exported name does not appear, followed by "(", as the declared name of
    a QBX_API declaration (a name made by token pasting does not count);
  - a QBX_API declaration declares a name that is not exported (a program
    would fail to link), or a name is declared twice;
  - a callback type that a declaration takes (qbx_notify_..._t,
    vkr_notify_..._t) is not declared by name (typedef ... (QBX_CALL* name));
  - a declaration or a callback type has no comment on the line right above
    it.
"""
import os
import re
import sys

DECLARATION = re.compile(r"\bQBX_API\b[^;{}]*?\bQBX_CALL\s+(\w+)\s*\(", re.S)
CALLBACK = re.compile(r"\btypedef\b[^;{}]*?\(\s*QBX_CALL\s*\*\s*(\w+)\s*\)\s*\(", re.S)
CALLBACK_USE = re.compile(r"\b(?:qbx|vkr)_notify_\w+_t\b")
COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def blank_comments(text):
    """The text with every comment replaced by spaces, line breaks kept, so
    that offsets and line numbers stay those of the original."""
    return COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def line_of(text, offset):
    return text.count("\n", 0, offset)


def commented_above(lines, index):
    """True when the line before line `index` ends a comment."""
    return index > 0 and lines[index - 1].rstrip().endswith("*/")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1]) as f:
        exported = [line.strip() for line in f if line.strip()]
    include_dir = argv[2]

    problems = []
    declared = {}  # name -> "file:line"
    callbacks = set()
    uses = []  # (callback type, "file:line") taken by a declaration
    headers = sorted(n for n in os.listdir(include_dir) if n.endswith(".h"))
    for header in headers:
        with open(os.path.join(include_dir, header)) as f:
            text = f.read()
        code = blank_comments(text)
        lines = text.split("\n")
        for match in DECLARATION.finditer(code):
            name = match.group(1)
            index = line_of(code, match.start())
            where = "%s:%d" % (header, index + 1)
            if name in declared:
                problems.append("%s: %s declared again (first at %s)" % (where, name, declared[name]))
            declared.setdefault(name, where)
            if not commented_above(lines, index):
                problems.append("%s: no comment above the declaration of %s" % (where, name))
            end = code.index(";", match.end())
            uses.extend((t, where) for t in CALLBACK_USE.findall(code, match.end(), end))
        for match in CALLBACK.finditer(code):
            callbacks.add(match.group(1))
            index = line_of(code, match.start())
            if not commented_above(lines, index):
                problems.append("%s:%d: no comment above the callback type %s" % (header, index + 1, match.group(1)))

    for name in exported:
        if name not in declared:
            problems.append("exported %s is not declared by name in %s" % (name, include_dir))
    exported_set = set(exported)
    for name, where in sorted(declared.items()):
        if name not in exported_set:
            problems.append("%s: %s is declared but not exported" % (where, name))

    for callback, where in uses:
        if callback not in callbacks:
            problems.append("%s: the callback type %s is not declared by name" % (where, callback))
    if not exported:
        problems.append("the export list %s is empty" % argv[1])
    if problems:
        for p in problems:
            print(p)
        return 1
    print("%d exported names declared by name in %d headers, %d callback types, each with a comment"
          % (len(exported), len(headers), len(callbacks)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
