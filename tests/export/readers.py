#!/usr/bin/python3
"""Outside readers for exported files: each reads a file with a standard library or a Debian
package and compares what it finds with the values the test expects.

    readers.py csv  FILE EXPECTED.json
    readers.py xml  FILE EXPECTED.json
    readers.py dbf  FILE EXPECTED.json
    readers.py html FILE EXPECTED.json
    readers.py xls  FILE EXPECTED.json

EXPECTED.json: {"kinds": [...], "rows": [[...], ...]} with one kind per column:
"s" text, "i" integer, "f" floating number (compared as numbers), "n" decimal number
(compared exactly, every digit), "d" date "yyyy-mm-dd",
"l" Boolean ("T"/"F"/""), "m" memo text, "b" BLOB as hex, "x" any value (only NULL or not is
compared); a null cell is null. XML and XLS tell NULL (no attribute, no cell) from the empty
text, and are held to it; the other formats write NULL as an empty value.
Exits 1 with the differences on stderr.
"""
import csv
import json
import re
import sys


def fail(messages):
    for m in messages:
        print(m, file=sys.stderr)
    sys.exit(1)


def same(kind, got, want, strict_null=False):
    if strict_null and (want is None or got is None):
        return want is None and got is None
    if want is None:
        return got in ("", None)
    if kind == "x":
        return got not in ("", None) or want == ""
    if kind == "i":
        return got not in ("", None) and int(got) == int(want)
    if kind == "f":
        return got not in ("", None) and float(got) == float(want)
    if kind == "n":
        import decimal

        try:
            return decimal.Decimal(got) == decimal.Decimal(want)
        except (decimal.InvalidOperation, TypeError):
            return False
    return got == want


def compare(kinds, got_rows, want_rows, what, strict_null=False):
    errors = []
    if len(got_rows) != len(want_rows):
        errors.append("%s: %d rows, expected %d" % (what, len(got_rows), len(want_rows)))
    for r, (got, want) in enumerate(zip(got_rows, want_rows)):
        if len(got) != len(want):
            errors.append("%s row %d: %d cells, expected %d: %r" % (what, r, len(got), len(want), got))
            continue
        for c, (g, w) in enumerate(zip(got, want)):
            if not same(kinds[c], g, w, strict_null):
                errors.append("%s row %d col %d: %r, expected %r" % (what, r, c, g, w))
    return errors


def read_csv(path, expected):
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    return compare(expected["kinds"], rows[1:], expected["rows"], "csv")


def read_xml(path, expected):
    import xml.etree.ElementTree as ET

    root = ET.parse(path).getroot()
    names = [f.get("FieldName") for f in root.iter("FIELD")]
    rows = [[row.get(n) for n in names] for row in root.iter("ROW")]
    return compare(expected["kinds"], rows, expected["rows"], "xml", strict_null=True)


def read_xls(path, expected):
    import xlrd

    # The first sheet below its caption row; a missing or blank cell is NULL, a text cell its
    # text (an empty one too), any other cell its value as text.
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    width = len(expected["kinds"])
    rows = []
    for r in range(1, sheet.nrows):
        row = []
        for c in range(width):
            cell = sheet.cell(r, c) if c < sheet.ncols else None
            if cell is None or cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                row.append(None)
            elif cell.ctype == xlrd.XL_CELL_TEXT:
                row.append(cell.value)
            else:
                row.append(repr(cell.value))
        rows.append(row)
    return compare(expected["kinds"], rows, expected["rows"], "xls", strict_null=True)


def read_html(path, expected):
    import html5lib

    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    # The encoding comes from the page itself, as a browser opening the file finds it.
    with open(path, "rb") as f:
        doc = parser.parse(f, useChardet=False)
    # The pages carry no doctype, as they always have; everything else must parse cleanly.
    errors = ["html parse error: %r" % (e,) for e in parser.errors
              if e[1] != "expected-doctype-but-got-start-tag"]
    if parser.documentEncoding != "utf-8":
        errors.append("html: the page declares no UTF-8 (read as %r)" % parser.documentEncoding)
    rows = []
    for tr in doc.iter("tr"):
        cells = tr.findall("td")
        if cells and cells[0].get("class") in ("TrOdd", "TrRows"):
            texts = ["".join(td.itertext()) for td in cells]
            rows.append(["" if t == "\xa0" else t for t in texts])
    want = []
    for row in expected["rows"]:
        # Line breaks are <br> elements; an empty cell holds a no-break space.
        want.append([re.sub(r"[\r\n]+", "", v) if v else v for v in row])
    return errors + compare(expected["kinds"], rows, want, "html")


def read_dbf(path, expected):
    import dbf

    import codecs

    # The code page is the one the header's language driver byte declares.
    table = dbf.Table(path)
    table.open(dbf.READ_ONLY)
    errors = []
    if "1252" not in str(table.codepage):
        errors.append("dbf: code page %r, expected Windows-1252" % (table.codepage,))
    # Bytes as they are: text fields are decoded as Windows-1252 below, BLOB memos as hex.
    table._meta.decoder = codecs.getdecoder("latin-1")
    rows = []
    try:
        for record in table:
            row = []
            for kind, value in zip(expected["kinds"], record):
                if kind in ("s", "m"):
                    value = None if value is None else value.encode("latin1").decode("cp1252").rstrip(" ")
                elif kind == "b":
                    value = None if value is None else value.encode("latin1").hex().upper()
                elif kind == "d":
                    value = value.strftime("%Y-%m-%d") if value else ""
                elif kind == "l":
                    value = {True: "T", False: "F"}.get(value, "")
                elif kind in ("i", "f"):
                    value = "" if value is None else str(value)
                elif isinstance(value, str):
                    # A number in a character field: its text without the field's blanks.
                    value = value.strip()
                row.append(value)
            rows.append(row)
    finally:
        table.close()
    return errors + compare(expected["kinds"], rows, expected["rows"], "dbf")


def main():
    kind, path, expected_path = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    reader = {"csv": read_csv, "xml": read_xml, "dbf": read_dbf, "html": read_html,
              "xls": read_xls}[kind]
    errors = reader(path, expected)
    if errors:
        fail(errors)
    print("ok")


if __name__ == "__main__":
    main()
