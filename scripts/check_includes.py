#!/usr/bin/env python3
"""Fails when an #include in src/ crosses a level that src/README.md does not allow.

The rules have one source, the two tables of src/README.md:
- the module table: a row per module with its level and, in the "may use" column, the modules
  (in backticks) whose headers it may include; each of those must sit on a lower level;
- the crossings table: a row per file that may include more, naming the headers (in backticks);
  a row whose file no longer includes a header it names is stale and fails too.
A module may always include its own headers. "version.h" is written by the build and comes with
`platform`.

Usage: check_includes.py [SRC]   (SRC defaults to the src/ folder beside this script's folder)
Prints one line per broken rule (file, line, rule) and exits 1 when there is any.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
CODE = re.compile(r"`([^`]+)`")
GENERATED = {"version.h": "platform"}
SOURCE_SUFFIXES = {".h", ".cpp"}


def table_rows(readme, first_header):
    """The cells of each row of the Markdown table whose header row starts with first_header."""
    rows, inside = [], False
    for line in readme.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not line.lstrip().startswith("|"):
            inside = False
            continue
        if not inside:
            inside = cells[0].lower() == first_header
            header = [cell.lower() for cell in cells]
            continue
        if set(line.strip()) <= set("|-: "):
            continue
        rows.append(dict(zip(header, cells)))
    return rows


def read_rules(readme):
    """Returns (levels, may_use, crossings, problems) from the README text."""
    levels, may_use, crossings, problems = {}, {}, {}, []
    for row in table_rows(readme, "level"):
        names = CODE.findall(row.get("module", ""))
        if len(names) != 1 or not row.get("level", "").isdigit():
            problems.append(f"src/README.md: module row not understood: {row}")
            continue
        levels[names[0]] = int(row["level"])
        may_use[names[0]] = set(CODE.findall(row.get("may use", "")))
    for module, used in may_use.items():
        for other in sorted(used):
            if other not in levels:
                problems.append(f"src/README.md: {module} may use {other}, which is no module of the table")
            elif levels[other] >= levels[module]:
                problems.append(f"src/README.md: {module} (level {levels[module]}) may not use {other} "
                                f"(level {levels[other]}): a module uses only lower levels")
    for row in table_rows(readme, "file"):
        files = CODE.findall(row.get("file", ""))
        headers = CODE.findall(row.get("may also include", ""))
        if len(files) != 1 or not headers or not row.get("why"):
            problems.append(f"src/README.md: crossing row not understood (a file, its headers, why): {row}")
            continue
        crossings.setdefault(files[0], set()).update(headers)
    return levels, may_use, crossings, problems


def module_of(relative):
    """The module a file of src/ belongs to: its folder, or its own name at the top."""
    parts = relative.split("/")
    return parts[0] if len(parts) > 1 else relative


def check(src):
    readme = (src / "README.md").read_text(encoding="utf-8")
    levels, may_use, crossings, problems = read_rules(readme)
    used = set()
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        module = module_of(relative)
        if module not in levels:
            problems.append(f"src/{relative}: {module} is not in the module table of src/README.md")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(1)
            target = GENERATED.get(header) or (header.split("/")[0] if "/" in header else None)
            where = f"src/{relative}:{number}"
            if target is None or target not in levels:
                problems.append(f'{where}: "{header}" names no module; include headers as "<module>/<file>"')
            elif target == module or target in may_use[module]:
                continue
            elif header in crossings.get(relative, ()):
                used.add((relative, header))
            else:
                allowed = ", ".join(sorted(may_use[module])) or "no other module"
                problems.append(f'{where}: {module} may not include "{header}": {module} may use {allowed} '
                                f"(src/README.md), and no crossing lists this file and header")
    for relative, headers in sorted(crossings.items()):
        for header in sorted(headers):
            if (relative, header) not in used:
                problems.append(f"src/README.md: the crossing src/{relative} -> {header} is no longer used; "
                                "remove it from the table")
    return problems


def main():
    default = pathlib.Path(__file__).resolve().parent.parent / "src"
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else default
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"include levels: {len(problems)} broken rule(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
