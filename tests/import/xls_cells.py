#!/usr/bin/env python3
"""Prints every non-blank cell of an .xls workbook as python3-xlrd reads it, one line each:
sheet<TAB>row<TAB>column<TAB>kind<TAB>value, kind T text, N number, D date (value: the serial),
B boolean, E error; text escaped (backslash, tab, CR, LF). The first line is "sheets<TAB>names"."""
import sys

import xlrd


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


def main(path):
    book = xlrd.open_workbook(path, on_demand=False)
    out = ["sheets\t" + "\t".join(escape(s.name) for s in book.sheets())]
    out.append("datemode\t%d" % book.datemode)
    for index, sheet in enumerate(book.sheets()):
        for row in range(sheet.nrows):
            for col in range(sheet.ncols):
                cell = sheet.cell(row, col)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    kind, value = "T", escape(cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    kind, value = "N", "%.17g" % cell.value
                elif cell.ctype == xlrd.XL_CELL_DATE:
                    kind, value = "D", "%.17g" % cell.value
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    kind, value = "B", "%d" % cell.value
                else:
                    kind, value = "E", xlrd.error_text_from_code.get(cell.value, "?")
                out.append("%d\t%d\t%d\t%s\t%s" % (index, row, col, kind, value))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
