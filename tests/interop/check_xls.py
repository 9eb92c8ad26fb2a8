#!/usr/bin/env python3
# Reads the workbooks the writer tests leave with real readers and prints
# what they found as JSON: the compound file's "Workbook" stream and its
# size (olefile, raising on defects), and per sheet the cells, merged areas,
# column widths, row heights and fonts (xlrd with formatting). Exits non-zero
# with the reader's message when a reader refuses the file.
import json
import sys

import olefile
import xlrd


def main(path):
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    stream = ole.openstream("Workbook").read()
    out = {"streams": [e for e in ole.listdir()], "size": ole.get_size("Workbook"),
           "read": len(stream)}
    ole.close()
    book = xlrd.open_workbook(path, formatting_info=True)
    out["user"] = book.user_name
    sheets = []
    for sh in book.sheets():
        cells = []
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY or cell.ctype == xlrd.XL_CELL_BLANK:
                    continue
                value = cell.value
                kind = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                        xlrd.XL_CELL_DATE: "date"}.get(cell.ctype, str(cell.ctype))
                if kind == "date":
                    value = list(xlrd.xldate_as_tuple(value, book.datemode)[:3])
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                colour = book.colour_map.get(font.colour_index)
                cells.append({"row": r, "col": c, "type": kind, "value": value,
                              "font": font.name, "size": font.height // 20,
                              "weight": font.weight, "colour": colour,
                              "align": xf.alignment.hor_align})
        sheets.append({
            "name": sh.name, "cells": cells,
            "merged": [list(m) for m in sh.merged_cells],
            "widths": {str(k): v.width for k, v in sh.colinfo_map.items()},
            "heights": {str(k): v.height for k, v in sh.rowinfo_map.items()},
        })
    out["sheets"] = sheets
    print(json.dumps(out))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except Exception as e:  # the reader's refusal is the result
        print(type(e).__name__ + ": " + str(e), file=sys.stderr)
        sys.exit(1)
