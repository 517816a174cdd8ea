#!/usr/bin/python3
"""Writes the workbook fixtures of the tests beside this script.

The files it writes are kept in the repository, so the tests need none of
the packages used here; run it again (python3-xlsxwriter, python3-odf and
python3-xlwt) only to change a fixture. Every workbook holds the same first
sheet, so the three formats must read to the same table:

  样品  长度     宽度  面积 (formula)  日期
  S1    1.5      2     3               2024-01-15
  S2    0.1      3     0.30000000000000004
  S3    2.25     4     9               2024-02-29
  (S4 merged over two rows)  1E-7  5  5E-7
                    1234567.8901234567  6  7407407.340740740
  备注 (a row with a label and no value)

book.xlsx has a second sheet, 宽表: 3 rows of 30 columns; empty-first.xlsx
is book.xlsx with its first sheet emptied.
"""

import datetime
import os
import re
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
HEADER = ["样品", "长度", "宽度", "面积", "日期"]
ROWS = [
    ["S1", 1.5, 2, None, datetime.date(2024, 1, 15)],
    ["S2", 0.1, 3, None, None],
    ["S3", 2.25, 4, None, datetime.date(2024, 2, 29)],
    ["S4", 1e-7, 5, None, None],
    [None, 1234567.8901234567, 6, None, None],  # under the merged S4
]
NOTE = "备注"


def area(row):
    return row[1] * row[2]


def write_xlsx(path):
    import xlsxwriter

    book = xlsxwriter.Workbook(path)
    sheet = book.add_worksheet("观测")
    date_format = book.add_format({"num_format": "yyyy-mm-dd"})
    sheet.write_row(0, 0, HEADER)
    for r, row in enumerate(ROWS, start=1):
        if row[0] is not None and r != 4:
            sheet.write_string(r, 0, row[0])
        sheet.write_number(r, 1, row[1])
        sheet.write_number(r, 2, row[2])
        # The product with its cached result, as a spreadsheet saves it.
        sheet.write_formula(r, 3, "=B%d*C%d" % (r + 1, r + 1), None, area(row))
        if row[4] is not None:
            sheet.write_datetime(r, 4, datetime.datetime.combine(row[4], datetime.time()), date_format)
    sheet.merge_range(4, 0, 5, 0, "S4")
    sheet.write_string(6, 0, NOTE)

    wide = book.add_worksheet("宽表")
    for c in range(30):
        wide.write_string(0, c, "C%d" % (c + 1))
        wide.write_number(1, c, c + 1)
        wide.write_number(2, c, (c + 1) * 10)
    book.close()


def write_ods(path):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import CoveredTableCell, Table, TableCell, TableRow
    from odf.text import P

    doc = OpenDocumentSpreadsheet()
    table = Table(name="观测")

    def text_cell(text, **extra):
        cell = TableCell(valuetype="string", **extra)
        cell.addElement(P(text=text))
        return cell

    def number_cell(value, formula=None):
        extra = {"formula": formula} if formula else {}
        cell = TableCell(valuetype="float", value=repr(float(value)), **extra)
        cell.addElement(P(text=repr(value)))
        return cell

    header = TableRow()
    for name in HEADER:
        header.addElement(text_cell(name))
    table.addElement(header)
    for r, row in enumerate(ROWS, start=1):
        tr = TableRow()
        if r == 4:
            tr.addElement(text_cell("S4", numberrowsspanned=2, numbercolumnsspanned=1))
        elif r == 5:
            tr.addElement(CoveredTableCell())
        else:
            tr.addElement(text_cell(row[0]))
        tr.addElement(number_cell(row[1]))
        tr.addElement(number_cell(row[2]))
        tr.addElement(number_cell(area(row), "of:=[.B%d]*[.C%d]" % (r + 1, r + 1)))
        if row[4] is not None:
            cell = TableCell(valuetype="date", datevalue=row[4].isoformat())
            cell.addElement(P(text=row[4].isoformat()))
            tr.addElement(cell)
        table.addElement(tr)
    note = TableRow()
    note.addElement(text_cell(NOTE))
    table.addElement(note)
    doc.spreadsheet.addElement(table)
    doc.save(path)


def write_xls(path):
    import xlwt

    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("观测")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    for c, name in enumerate(HEADER):
        sheet.write(0, c, name)
    for r, row in enumerate(ROWS, start=1):
        if row[0] is not None and r != 4:
            sheet.write(r, 0, row[0])
        sheet.write(r, 1, row[1])
        sheet.write(r, 2, row[2])
        # The old format keeps the product as a number: its formula results
        # are not what this fixture checks.
        sheet.write(r, 3, area(row))
        if row[4] is not None:
            sheet.write(r, 4, row[4], date_style)
    sheet.write_merge(4, 5, 0, 0, "S4")
    sheet.write(6, 0, NOTE)
    book.save(path)


def write_gbk_csv(path):
    text = "\r\n".join([
        "地点,水位（米）,流量",
        "上游,12.5,\"1,234.5\"",
        "中游,11.75,980",
        "下游,10.125,875.25",
    ]) + "\r\n"
    with open(path, "wb") as f:
        f.write(text.encode("gbk"))


def write_corrupt_xlsx(path, source):
    # The first half of a real workbook: a ZIP whose directory is missing.
    with open(source, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[: len(data) // 2])


def write_empty_first_xlsx(path, source):
    # book.xlsx with nothing on 观测: the sheet's rows and merged cells gone.
    with zipfile.ZipFile(source) as book, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in book.infolist():
            data = book.read(item.filename)
            if item.filename == "xl/worksheets/sheet1.xml":
                text = data.decode("utf-8")
                text = re.sub(r"<sheetData>.*</sheetData>", "<sheetData/>", text, flags=re.S)
                text = re.sub(r"<mergeCells.*?</mergeCells>", "", text, flags=re.S)
                text = text.replace('<dimension ref="A1:E7"/>', '<dimension ref="A1"/>')
                data = text.encode("utf-8")
            out.writestr(item, data)


if __name__ == "__main__":
    write_xlsx(os.path.join(HERE, "book.xlsx"))
    write_ods(os.path.join(HERE, "book.ods"))
    write_xls(os.path.join(HERE, "book.xls"))
    write_gbk_csv(os.path.join(HERE, "gbk.csv"))
    write_corrupt_xlsx(os.path.join(HERE, "corrupt.xlsx"), os.path.join(HERE, "book.xlsx"))
    write_empty_first_xlsx(os.path.join(HERE, "empty-first.xlsx"), os.path.join(HERE, "book.xlsx"))
