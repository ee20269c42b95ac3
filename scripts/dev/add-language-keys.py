#!/usr/bin/env python3
"""Adds keys to a language file: each key goes at the end of its language section, unless the
section has it already. Usage: add-language-keys.py FILE TABLE [SECTION...]
TABLE is a tab-separated file: the key, then one text per section (default sections 2052, 1033,
1028)."""
import sys

path, table = sys.argv[1], sys.argv[2]
rows = [line.rstrip("\n").split("\t") for line in open(table, encoding="utf-8") if line.strip()]
text = open(path, encoding="utf-8").read()
eol = "\r\n" if "\r\n" in text else "\n"
lines = text.split(eol)

def section_bounds(name):
    start = next(i for i, l in enumerate(lines) if l.strip().lower() == "[" + name.lower() + "]")
    end = start + 1
    while end < len(lines) and not lines[end].strip().startswith("["):
        end += 1
    while end > start + 1 and not lines[end - 1].strip():
        end -= 1
    return start, end

sections = sys.argv[3:] or ["2052", "1033", "1028"]
for column, section in enumerate(sections, start=1):
    start, end = section_bounds(section)
    have = {l.split("=", 1)[0].strip().lower() for l in lines[start + 1:end] if "=" in l}
    new = [r[0] + "=" + r[column] for r in rows if r[0].lower() not in have]
    lines[end:end] = new

open(path, "w", encoding="utf-8", newline="").write(eol.join(lines))
