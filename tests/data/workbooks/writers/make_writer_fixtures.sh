#!/usr/bin/env bash
# Writes the workbooks of other programs that the tests read: the same small
# table written by openpyxl (what pandas uses) and xlsxwriter, and the
# openpyxl file converted by gnumeric's ssconvert and by LibreOffice into
# .xlsx, .xls and .ods. The files are kept in the repository; the tests need
# none of these programs. Run it here, with Debian's python3-openpyxl,
# python3-xlsxwriter, gnumeric and libreoffice-calc installed.
#
# Sheet 数据: a name row; numbers (17 significant digits, subnormals); a
# formula column (cached results: numbers, #DIV/0!); booleans typed and from
# formulas, #N/A; a date; names holding commas; a rich text; a merged range.
# Sheet 空: empty. (openpyxl and xlsxwriter write numbers to 16 significant
# digits, LibreOffice to 15, gnumeric to 21.)
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/python3 - <<'PY'
import datetime
import openpyxl, xlsxwriter

rows = [
    ["名称", "x", "y", "标志", "备注"],
    ["站01", 417.289858, "=B2*2+0.5", True, "流量, 日均"],
    ["站02", 0.36618447584186054, "=B3*2+0.5", False, "上游,北"],
    ["站03", 5e-324, "=1/0", "=B2>0", "合并"],
    ["站04", 1e-310, "=B5", "=NA()", None],
    ["站05", 2.2250738585072014e-308, 1.0e-308, datetime.date(2024, 1, 15), "末行"],
]
cached = {"=B2*2+0.5": 417.289858 * 2 + 0.5, "=B3*2+0.5": 0.36618447584186054 * 2 + 0.5, "=1/0": "#DIV/0!",
          "=B2>0": True, "=B5": 1e-310, "=NA()": "#N/A"}

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "数据"
for r in rows:
    ws.append(r)
ws["D6"].number_format = "yyyy-mm-dd"
ws.merge_cells("E4:E5")
wb.create_sheet("空")
wb.save("openpyxl.xlsx")

wb = xlsxwriter.Workbook("xlsxwriter.xlsx")
ws = wb.add_worksheet("数据")
bold = wb.add_format({"bold": True})
date_format = wb.add_format({"num_format": "yyyy-mm-dd"})
for i, r in enumerate(rows):
    for j, v in enumerate(r):
        if v is None:
            continue
        if isinstance(v, str) and v.startswith("="):
            ws.write_formula(i, j, v, None, cached[v])
        elif isinstance(v, bool):
            ws.write_boolean(i, j, v)
        elif isinstance(v, datetime.date):
            ws.write_datetime(i, j, datetime.datetime(v.year, v.month, v.day), date_format)
        elif (i, j) == (2, 4):
            ws.write_rich_string(i, j, bold, "上游", ",北")
        elif (i, j) == (3, 4):
            ws.merge_range(3, 4, 4, 4, v)
        else:
            ws.write(i, j, v)
wb.add_worksheet("空")
wb.close()
PY
for format in xlsx xls ods; do
  ssconvert openpyxl.xlsx "gnumeric.$format" >/dev/null 2>&1
  soffice --headless --convert-to "$format" --outdir lo openpyxl.xlsx >/dev/null 2>&1
  mv "lo/openpyxl.$format" "libreoffice.$format"
done
rmdir lo
