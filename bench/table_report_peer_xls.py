#!/usr/bin/env python3
# The spreadsheet peer of bench/table_report: the same cells written with
# xlwt, per row "Line k", "Row k" centred and k right-aligned as a number,
# 46 rows to a sheet as the report's pages hold them.
# Usage: table_report_peer_xls.py ROWS OUT
import sys

import xlwt

ROWS_PER_SHEET = 46


def main(rows, out):
    book = xlwt.Workbook()
    centred = xlwt.easyxf("align: horiz center")
    right = xlwt.easyxf("align: horiz right")
    sheet = None
    for k in range(1, rows + 1):
        i = (k - 1) % ROWS_PER_SHEET
        if i == 0:
            sheet = book.add_sheet("Page%d" % ((k - 1) // ROWS_PER_SHEET + 1))
        sheet.write(i, 0, "Line %d" % k)
        sheet.write(i, 1, "Row %d" % k, centred)
        sheet.write(i, 2, k, right)
    book.save(out)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
