#!/usr/bin/env python3
"""Helpers of the service's interop test, on the standard library and xlrd.

  service_check.py envelope SOURCE OUT     writes a VlxFile envelope for SOURCE (UTF-8)
  service_check.py answer RESPONSE         prints "link URL", "reject TEXT" or "fault TEXT"
  service_check.py read FILE TEXT...       reads the document with a real reader for its
                                           extension and checks it holds every TEXT
  service_check.py concurrent URL DIR N    posts N requests at once, each with its own
                                           value, and checks every answer and document
"""
import concurrent.futures
import html.parser
import os
import re
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

REJECTION = ('<title>Vellix Report Tool by Kalvo SOFTWARE</tile> <HTML>  <font face="verdana" '
             'color="red"><center><h1>User or Password not accepted<h1></center></font></HTML>')


def envelope(source):
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" '
            'xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><SOAP-ENV:Body>'
            '<NS1:VlxFile xmlns:NS1="urn:IVellixReportIntf-IIVellixReport">'
            f'<sSource xsi:type="xsd:string">{escape(source)}</sSource>'
            '</NS1:VlxFile></SOAP-ENV:Body></SOAP-ENV:Envelope>\n').encode("utf-8")


def answer(body):
    root = ET.fromstring(body)
    fault = root.find(".//faultstring")
    if fault is not None:
        return "fault", fault.text or ""
    ret = root.find(".//return")
    text = ret.text if ret is not None and ret.text else ""
    if text == REJECTION:
        return "reject", text
    m = re.fullmatch(r'<html><meta http-equiv="refresh" content="1;URL=([^"]*)"></html>', text)
    if not m:
        return "unknown", text
    return "link", m.group(1)


def post(url, data):
    request = urllib.request.Request(url, data=data,
                                     headers={"Content-Type": "text/xml; charset=utf-8"})
    try:
        with urllib.request.urlopen(request, timeout=600) as r:
            return r.read()
    except urllib.error.HTTPError as err:
        return err.read()


class TextOf(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.parts = []

    def handle_data(self, data):
        self.parts.append(data)


def document_text(path):
    ext = os.path.splitext(path)[1].lower()
    if ext == ".pdf":
        subprocess.run(["qpdf", "--check", path], check=True, stdout=subprocess.DEVNULL)
        return subprocess.run(["pdftotext", path, "-"], check=True,
                              stdout=subprocess.PIPE).stdout.decode("utf-8")
    if ext == ".htm":
        with open(path, "rb") as f:
            raw = f.read()
        m = re.search(rb'charset=([A-Za-z0-9_-]+)', raw)
        parser = TextOf()
        parser.feed(raw.decode(m.group(1).decode() if m else "utf-8"))
        parser.close()
        return " ".join(parser.parts)
    if ext == ".xls":
        import xlrd
        book = xlrd.open_workbook(path)
        return " ".join(str(sheet.cell_value(r, c)) for sheet in book.sheets()
                        for r in range(sheet.nrows) for c in range(sheet.ncols))
    if ext == ".rtf":
        # The text export leaves positioned paragraphs out; the PDF export keeps them.
        with tempfile.TemporaryDirectory() as out:
            subprocess.run(["soffice", "--headless", "--norestore",
                            f"-env:UserInstallation=file://{out}/profile",
                            "--convert-to", "pdf", "--outdir", out, path],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            name = os.path.join(out, os.path.splitext(os.path.basename(path))[0] + ".pdf")
            return subprocess.run(["pdftotext", name, "-"], check=True,
                                  stdout=subprocess.PIPE).stdout.decode("utf-8")
    raise SystemExit(f"no reader for {path}")


def read(path, texts):
    text = document_text(path)
    missing = [t for t in texts if t not in text]
    if missing:
        raise SystemExit(f"{path} lacks {missing}: {text[:400]!r}")


def many_at_once(url, outdir, count, template):
    values = [f"Pedido {i:03d} João" for i in range(count)]

    def one(value):
        kind, text = answer(post(url, envelope(template.replace("VALUE", value))))
        return value, kind, text

    with concurrent.futures.ThreadPoolExecutor(max_workers=count) as pool:
        results = list(pool.map(one, values))
    names = []
    for value, kind, text in results:
        if kind != "link":
            raise SystemExit(f"request '{value}' answered {kind}: {text}")
        names.append(text.rsplit("/", 1)[1])
    if len(set(names)) != count:
        raise SystemExit("two requests named the same document")
    present = sorted(os.listdir(outdir))
    if present != sorted(names):
        raise SystemExit(f"the output folder holds {len(present)} files, not the {count} documents")
    for (value, _, _), name in zip(results, names):
        text = document_text(os.path.join(outdir, name))
        others = [v for v in values if v != value and v in text]
        if value not in text or others:
            raise SystemExit(f"{name} should hold '{value}' alone; it holds {others}")
    print(f"concurrent: {count} documents, each with its own value")


def main(argv):
    if argv[1] == "envelope":
        with open(argv[3], "wb") as f:
            f.write(envelope(argv[2]))
    elif argv[1] == "answer":
        with open(argv[2], "rb") as f:
            kind, text = answer(f.read())
        print(kind, text)
    elif argv[1] == "read":
        read(argv[2], argv[3:])
    elif argv[1] == "concurrent":
        many_at_once(argv[2], argv[3], int(argv[4]), argv[5])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
