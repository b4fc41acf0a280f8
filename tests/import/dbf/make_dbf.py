#!/usr/bin/python3
"""Writes dBase and FoxPro tables with python3-dbf into a folder and prints, as JSON, what
python3-dbfread reads from each one (and from any other .dbf file named on the command line).

usage: make_dbf.py OUT_DIR [EXTRA.dbf ...]
"""
import datetime
import json
import os
import sys

import dbf
import dbfread

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

long_memo = ("line one\r\n" + "x" * 300 + "\r\n" + "ÄÖÜ é & <tag> \"q\" " + "y" * 400)[:700]
rows = [
    ("Anna", 12.5, datetime.date(2021, 3, 15), True, "short memo"),
    ("Bernd Müller", -3.25, datetime.date(1999, 12, 31), False, long_memo),
    ("Chloé", 0, None, None, ""),
    ("Dora", 7, datetime.date(2000, 2, 29), True, "third\r\nwith break"),
    ("Emil", 1234567.125, datetime.date(1901, 1, 1), False, "last"),
]


def write(name, kind, deleted=()):
    path = os.path.join(out, name)
    spec = "NAME C(20); AMOUNT N(12,3); BORN D; ACTIVE L; NOTE M"
    t = dbf.Table(path, spec, dbf_type=kind, codepage="cp1252")
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append(r)
    for i in deleted:
        dbf.delete(t[i])
    t.close()


write("db3.dbf", "db3", deleted=(2,))
write("fox.dbf", "fp", deleted=(0,))
write("vfp.dbf", "vfp")

result = {}
files = [os.path.join(out, f) for f in ("db3.dbf", "fox.dbf", "vfp.dbf")] + sys.argv[2:]
for path in files:
    table = dbfread.DBF(path, load=True, char_decode_errors="strict")
    records = []
    for rec, deleted in [(r, False) for r in table.records] + [(r, True) for r in table.deleted]:
        values = []
        for k, v in rec.items():
            if k.startswith("_"):
                continue
            if v is None:
                v = ""
            elif isinstance(v, bool):
                v = "T" if v else "F"
            elif isinstance(v, datetime.date):
                v = v.strftime("%Y%m%d")
            elif isinstance(v, bytes):
                v = v.decode("latin-1")
            elif isinstance(v, float) and v == int(v) and abs(v) < 1e15:
                v = repr(v)
            else:
                v = str(v)
            values.append(v)
        records.append({"deleted": deleted, "values": values})
    result[os.path.basename(path)] = {
        "fields": [f.name for f in table.fields if not f.name.startswith("_")],
        "types": "".join(f.type for f in table.fields if not f.name.startswith("_")),
        "records": records,
    }
json.dump(result, sys.stdout, ensure_ascii=False, indent=1)
