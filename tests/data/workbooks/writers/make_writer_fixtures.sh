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
#
# The same file as BIFF5/7 (the .xls before 1997), which gnumeric writes in
# the code page of the locale it runs in: 1252 in the C locale (the Chinese
# texts become "?"), 936 (GBK) in a Chinese locale, made here from glibc's
# locale sources (Debian's locales package). LibreOffice reads BIFF5/7 files
# but no longer writes them.
#
# strings.xlsx (openpyxl, not kept), as .xls by both: long texts, in 16-bit
# and in 8-bit characters, whose shared-string table goes on in CONTINUE
# records; formulas with string results, short ones and ones of 4200 16-bit
# and 8300 8-bit characters that go on in CONTINUE records after their
# STRING record.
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

# Without cached results, so that both converters compute the formulas.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "文本"
ws.append(["名称", "值", "公式", "长公式"])
for i in range(1, 25):
    if i % 3 == 1:
        text = "站点说明" * 20 + ("station-%02d " % i) * 8
    elif i % 3 == 2:
        text = ("remark %02d; " % i) * 30 + "中文尾"
    else:
        text = ("plain ascii %02d, " % i) * 40
    ws.append([text, i + 0.25, '=LEFT(A%d,4)&"尾"' % (i + 1)])
ws["D2"] = '=REPT("数",4200)'
ws["D3"] = '=REPT("a",8300)'
wb.save("strings.xlsx")
PY
for format in xlsx xls ods; do
  ssconvert openpyxl.xlsx "gnumeric.$format" >/dev/null 2>&1
  soffice --headless --convert-to "$format" --outdir lo openpyxl.xlsx >/dev/null 2>&1
  mv "lo/openpyxl.$format" "libreoffice.$format"
done
ssconvert -T Gnumeric_Excel:excel_biff7 openpyxl.xlsx gnumeric-biff7.xls >/dev/null 2>&1
locales=$(mktemp -d)
localedef -i zh_CN -f GBK "$locales/zh_CN.GBK"
LOCPATH=$locales LC_ALL=zh_CN.GBK ssconvert -T Gnumeric_Excel:excel_biff7 openpyxl.xlsx gnumeric-biff7-cp936.xls \
  >/dev/null 2>&1
rm -r "$locales"
ssconvert strings.xlsx gnumeric-strings.xls >/dev/null 2>&1
soffice --headless --convert-to xls --outdir lo strings.xlsx >/dev/null 2>&1
mv lo/strings.xls libreoffice-strings.xls
rm strings.xlsx
rmdir lo
