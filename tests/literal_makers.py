#!/usr/bin/env python3
"""Literals that reach a live server are made by the connection that sends them; the script-file
forms of db/SqlText.h serve dump and export scripts alone, which set their own character set and
sql_mode in their header. Names are back-quoted by db::quoteIdentifier alone.
Usage: literal_makers.py <src dir>"""
import os, re, sys

SCRIPT_FILE_FORMS = re.compile(r"\b(scriptFileLiteral|appendScriptFileLiteral|scriptFileAccount)\s*\(")
# Where the script-file forms may be used: their definition, dump code and the export writers.
ALLOWED = [re.compile(p) for p in (r"^db/SqlText\.(h|cpp)$", r"^admin/Dump[^/]*\.(h|cpp)$",
                                   r"^export/writers/[^/]*\.(h|cpp)$")]
# A name quoted by hand: inner back-quotes doubled outside db/SqlText.cpp.
BACKQUOTE_DOUBLING = re.compile(r'"``"')
# The old connection-free literal maker under any qualification.
OLD_FORMS = re.compile(r"\bdb::(quoteString|appendQuotedBytes|quoteAccount)\s*\(")


def main(src):
    problems = []
    files = 0
    for dirpath, _, names in os.walk(src):
        for name in names:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            files += 1
            text = open(path, encoding="utf-8").read()
            for n, line in enumerate(text.splitlines(), 1):
                code = line.split("//", 1)[0]
                if SCRIPT_FILE_FORMS.search(code) and not any(a.match(rel) for a in ALLOWED):
                    problems.append(f"src/{rel}:{n}: a script-file literal outside dump and export "
                                    f"scripts; use the sending connection's quoteString or literal")
                if OLD_FORMS.search(code):
                    problems.append(f"src/{rel}:{n}: a connection-free literal; use the sending "
                                    f"connection's quoteString or literal")
                if BACKQUOTE_DOUBLING.search(code) and rel != "db/SqlText.cpp" \
                        and not rel.startswith("formatter/"):
                    problems.append(f"src/{rel}:{n}: a name quoted by hand; use db::quoteIdentifier")
    for p in problems:
        print(p)
    print(f"{files} files checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
