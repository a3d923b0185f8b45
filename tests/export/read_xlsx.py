"""Reads a workbook with openpyxl and Python's zipfile and prints what they found as JSON.

Usage: read_xlsx.py FILE.xlsx        the workbook as JSON
       read_xlsx.py FILE.xlsx --part NAME   the raw bytes of one entry
"""
import json
import sys
import zipfile
from xml.etree.ElementTree import fromstring

import openpyxl
from openpyxl.packaging.workbook import WorkbookPackage


def colour(c):
    return c.rgb if c is not None and isinstance(c.rgb, str) else None


def cell_of(cell):
    fill = cell.fill
    return {
        "ref": cell.coordinate,
        "value": cell.value,
        "type": cell.data_type,
        "bold": bool(cell.font.b),
        "size": cell.font.sz,
        "color": colour(cell.font.color),
        "fill": colour(fill.fgColor) if fill.fill_type == "solid" else None,
        "format": cell.number_format,
    }


def main(path):
    with zipfile.ZipFile(path) as archive:
        entries = [
            {"name": i.filename, "compress_type": i.compress_type, "date_time": list(i.date_time)}
            for i in archive.infolist()
        ]
        # openpyxl drops the filter's hidden name when it loads a workbook: its own schema
        # classes read it here.
        package = WorkbookPackage.from_tree(fromstring(archive.read("xl/workbook.xml")))
        names = [
            {"name": d.name, "localSheetId": d.localSheetId, "hidden": bool(d.hidden),
             "text": d.attr_text}
            for d in (package.definedNames.definedName if package.definedNames else [])
        ]
        bad = archive.testzip()
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        sheets.append({
            "title": sheet.title,
            "freeze_panes": sheet.freeze_panes,
            "auto_filter": sheet.auto_filter.ref,
            "max_row": sheet.max_row,
            "cells": {c.coordinate: cell_of(c)
                      for row in sheet.iter_rows() for c in row if c.value is not None},
            "columns": [[d.min, d.max, d.width] for _, d in sorted(sheet.column_dimensions.items())],
        })
    json.dump({"entries": entries, "crc_error": bad, "defined_names": names, "sheets": sheets},
              sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[2] == "--part":
        with zipfile.ZipFile(sys.argv[1]) as archive:
            sys.stdout.buffer.write(archive.read(sys.argv[3]))
    else:
        main(sys.argv[1])
