#!/usr/bin/env python3
"""The folder tree is the dependency graph: each library links and includes only folders below it
in the order below, and no logic target links QtWidgets (only ui/ folders, widgets and shell do).
Usage: layering.py <src dir> <layers dir written by calvenor_add_library>"""
import os, re, sys

ORDER = ["resources", "platform", "platform/startup", "db", "text", "session", "widgets", "sqledit",
         "sqledit/ui", "admin", "admin/ui", "export", "export/ui", "import", "import/ui", "formatter",
         "formatter/ui", "shell"]
WIDGET_FOLDERS = {"widgets", "shell"} | {f for f in ORDER if f.endswith("/ui")}


def rank(folder):
    """The layer of a folder: its own entry, or that of the nearest listed parent."""
    parts = folder.split("/")
    while parts:
        f = "/".join(parts)
        if f in ORDER:
            return ORDER.index(f), f
        parts.pop()
    return None, folder


def main(src, layers):
    problems = []
    targets = {}
    for name in os.listdir(layers):
        info = dict(line.split("=", 1) for line in open(os.path.join(layers, name)).read().splitlines() if "=" in line)
        targets[name[:-4]] = info
    folder_of = {t: i["folder"] for t, i in targets.items()}
    for t, info in sorted(targets.items()):
        r, f = rank(info["folder"])
        if r is None:
            problems.append(f"{t}: folder {info['folder']} is not in the layer order")
            continue
        if "Widgets" in info["qt"].split(";") and f not in WIDGET_FOLDERS:
            problems.append(f"{t} ({f}) is a logic target but links QtWidgets")
        for lib in filter(None, info["libs"].split(";")):
            if lib in folder_of:
                lr, lf = rank(folder_of[lib])
                if lr is not None and lr >= r and lf != f:
                    problems.append(f"{t} ({f}) links {lib} ({lf}), which is not below it")
    # includes: a file may include headers of its own folder's layer and of layers below
    for dirpath, _, files in os.walk(src):
        rel = os.path.relpath(dirpath, src)
        r, f = rank(rel)
        if r is None:
            continue
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            for m in re.finditer(r'^#include "([^"]+)"', open(os.path.join(dirpath, name), encoding="utf-8").read(), re.M):
                inc_dir = os.path.dirname(m.group(1))
                if not inc_dir:
                    continue
                ir, inf = rank(inc_dir)
                if ir is not None and ir > r and inf != f:
                    problems.append(f"src/{rel}/{name} includes {m.group(1)} ({inf}), which is above {f}")
    for p in problems:
        print(p)
    print(f"{len(targets)} targets checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
