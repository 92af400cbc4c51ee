#!/usr/bin/env python3
"""Writes colour sets that would each take gigabytes if what a set keeps were bounded per load
only, one folder per case under DIR, for `/usr/bin/time -v prismel-check DIR/CASE/colorset.hrc`.

  patterns  one scheme of 960 patterns of 32,000 bytes ("a" repeated)
  types     8 types, each loading its own file of 31 schemes of 32,767 keywords
  schemes   1,000,000 empty schemes
  mixed     62 patterns of 32,000 bytes, then 1,000,000 unknown elements with text between them
            in the main file (which the set keeps whole)
"""
import os
import sys


def write(path, parts):
    with open(path, "w") as out:
        out.writelines(parts)


def main_file(folder, types):
    lines = ["<Prismel>\n"]
    for i in range(types):
        lines.append(f'<type name="t{i}" descr="t{i}" exts="/\\.t{i}$/">'
                     f'<scheme value="t{i}s0"/><load value="t{i}.hrc"/></type>\n')
    if types == 0:
        lines.append('<include name="body.hrc"/>\n')
    lines.append("</Prismel>\n")
    write(os.path.join(folder, "colorset.hrc"), lines)


def patterns(folder):
    main_file(folder, 0)
    body = "a" * 32000
    write(os.path.join(folder, "body.hrc"),
          ['<scheme name="p">\n'] +
          [f'<regexp start="/{body}/" color0="{i % 8}"/>\n' for i in range(960)] +
          ["</scheme>\n"])


def types(folder):
    main_file(folder, 8)
    for t in range(8):
        parts = []
        for s in range(31):
            parts.append(f'<scheme name="t{t}s{s}"><keywords color="1">\n')
            parts.extend(f'<word name="w{t}_{s}_{k}"/>\n' for k in range(32767))
            parts.append("</keywords></scheme>\n")
        write(os.path.join(folder, f"t{t}.hrc"), parts)


def schemes(folder):
    main_file(folder, 0)
    write(os.path.join(folder, "body.hrc"), [f'<scheme name="s{i}"/>\n' for i in range(1000000)])


def mixed(folder):
    write(os.path.join(folder, "colorset.hrc"),
          ['<Prismel><include name="body.hrc"/>\n'] + ["<x/>a"] * 1000000 + ["</Prismel>\n"])
    write(os.path.join(folder, "body.hrc"),
          ['<scheme name="p">\n'] +
          [f'<regexp start="/{"a" * 32000}/"/>\n' for _ in range(62)] + ["</scheme>\n"])


CASES = {"patterns": patterns, "types": types, "schemes": schemes, "mixed": mixed}

if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for name in sys.argv[2:] or CASES:
        folder = os.path.join(sys.argv[1], name)
        os.makedirs(folder, exist_ok=True)
        CASES[name](folder)
