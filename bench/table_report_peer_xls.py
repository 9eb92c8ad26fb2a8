#!/usr/bin/env python3
# The spreadsheet peer of bench/table_report: the same cells written with
# xlwt, per row "Line k", "Row k" centred and k right-aligned as a number,
# 46 rows to a sheet as the report's pages hold them, in the styles the
# report's workbook gives them (texts at the top of their cells, the column
# widths and the row height of the report's cells).
# Usage: table_report_peer_xls.py ROWS OUT
import sys

import xlwt

ROWS_PER_SHEET = 46
# Column widths in 1/256 of a character and the row height in twips, as the
# report's workbook has them.
COLUMN_WIDTHS = (12115, 6135, 6019)
ROW_HEIGHT = 400


def main(rows, out):
    book = xlwt.Workbook()
    left = xlwt.easyxf("align: horiz left, vert top")
    centred = xlwt.easyxf("align: horiz center, vert top")
    right = xlwt.easyxf("align: horiz right, vert top")
    sheet = None
    for k in range(1, rows + 1):
        i = (k - 1) % ROWS_PER_SHEET
        if i == 0:
            sheet = book.add_sheet("Page%d" % ((k - 1) // ROWS_PER_SHEET + 1))
            for c, width in enumerate(COLUMN_WIDTHS):
                sheet.col(c).width = width
        row = sheet.row(i)
        row.height = ROW_HEIGHT
        row.height_mismatch = True
        row.write(0, "Line %d" % k, left)
        row.write(1, "Row %d" % k, centred)
        row.write(2, k, right)
    book.save(out)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
