#!/usr/bin/python3
"""Prints every non-empty cell of every sheet of an .xlsx as read by
openpyxl (an independent reader): one line per cell,
sheet<TAB>cell<TAB>kind (n number, s text)<TAB>value<TAB>number format.
Exit 3 when openpyxl is missing, 1 when the file cannot be read."""
import sys

try:
    import openpyxl
except ImportError:
    sys.exit(3)

try:
    book = openpyxl.load_workbook(sys.argv[1], read_only=False, data_only=True)
except Exception as e:  # noqa: BLE001 - any failure to read is the answer
    print("ERROR %s" % e)
    sys.exit(1)
for sheet in book.worksheets:
    print("SHEET\t%s\t%d\t%d" % (sheet.title, sheet.max_row, sheet.max_column))
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            kind = "n" if isinstance(cell.value, (int, float)) else "s"
            value = repr(float(cell.value)) if kind == "n" else str(cell.value)
            print("%s\t%s\t%s\t%s\t%s" % (sheet.title, cell.coordinate, kind, value, cell.number_format))
