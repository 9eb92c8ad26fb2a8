#!/usr/bin/python3
"""Peer of bench/table_report: the same table laid out by reportlab's table
flowable, for the side-by-side timing of the PDF writer.

Usage: table_report_peer.py ROWS OUT.pdf [PICTURE]

ROWS rows of ("Line k", "Row k" or PICTURE at 53.3 x 40 points, k right-aligned)
in columns of 200, 100 and 100 points with grid lines, on A4 pages with
72-point margins. Prints one line with the rows, the pages and the seconds.
"""
import sys
import time

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.platypus import Image, SimpleDocTemplate, Table, TableStyle


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    rows = int(argv[1])
    out = argv[2]
    picture = argv[3] if len(argv) == 4 else None
    start = time.monotonic()
    data = []
    for k in range(1, rows + 1):
        middle = Image(picture, width=53.3, height=40) if picture else "Row %d" % k
        data.append(["Line %d" % k, middle, str(k)])
    table = Table(data, colWidths=[200, 100, 100])
    table.setStyle(TableStyle([
        ("GRID", (0, 0), (-1, -1), 0.5, colors.black),
        ("ALIGN", (2, 0), (2, -1), "RIGHT"),
        ("VALIGN", (0, 0), (-1, -1), "MIDDLE"),
    ]))
    doc = SimpleDocTemplate(out, pagesize=A4, leftMargin=72, rightMargin=72,
                            topMargin=72, bottomMargin=72)
    doc.build([table])
    print("peer rows=%d pages=%d seconds=%.3f" % (rows, doc.page, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
