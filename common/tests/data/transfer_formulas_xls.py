# Makes transfer_formulas.xls (BIFF8) with Debian's python3-xlwt:
#   /usr/bin/python3 transfer_formulas_xls.py
# xlwt stores no formula results, so its FORMULA record is replaced by one
# that carries the result a spreadsheet program saves (a number, a text in a
# STRING record, a Boolean, an error), and one text result whose STRING
# record is missing: a result the file does not hold.
import struct
import xlwt
from xlwt import BIFFRecords

RESULTS = {}


class FormulaWithResult(BIFFRecords.BiffRecord):
    _REC_ID = 0x0006

    def __init__(self, row, col, xf_index, rpn, calc_flags=0):
        res = RESULTS.get((row, col))
        extra = b''
        if isinstance(res, bool):
            raw = struct.pack('<BBBBBBH', 1, 0, int(res), 0, 0, 0, 0xFFFF)
        elif isinstance(res, (int, float)):
            raw = struct.pack('<d', float(res))
        elif isinstance(res, tuple) and res[0] == 'error':
            raw = struct.pack('<BBBBBBH', 2, 0, res[1], 0, 0, 0, 0xFFFF)
        elif isinstance(res, tuple) and res[0] == 'lost':
            raw = struct.pack('<BBBBBBH', 0, 0, 0, 0, 0, 0, 0xFFFF)
        else:
            raw = struct.pack('<BBBBBBH', 0, 0, 0, 0, 0, 0, 0xFFFF)
            text = res.encode('utf-16-le')
            data = struct.pack('<HB', len(res), 1) + text
            extra = struct.pack('<HH', 0x0207, len(data)) + data
        self._rec_data = (struct.pack('<3H', row, col, xf_index) + raw
                          + struct.pack('<HL', calc_flags & 3, 0) + rpn)
        self._extra = extra

    def get(self):
        return BIFFRecords.BiffRecord.get(self) + self._extra


BIFFRecords.FormulaRecord = FormulaWithResult


def formula(ws, row, col, text, result, style=None):
    RESULTS[(row, col)] = result
    if style is None:
        ws.write(row, col, xlwt.Formula(text))
    else:
        ws.write(row, col, xlwt.Formula(text), style)


wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('数据')
date = xlwt.easyxf(num_format_str='yyyy-mm-dd')
time = xlwt.easyxf(num_format_str='hh:mm:ss')
stamp = xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm:ss')
percent = xlwt.easyxf(num_format_str='0%')

# Row 1: plain cells the formulas use.
ws.write(0, 0, '甲')
ws.write(0, 1, 2)
ws.write(0, 2, 3)
# Row 2: formulas with their stored results.
formula(ws, 1, 0, 'B1+C1', 5.0)
formula(ws, 1, 1, 'A1&"乙"', '甲乙')
formula(ws, 1, 2, 'B1>C1', False)
formula(ws, 1, 3, 'B1/0', ('error', 0x07))
formula(ws, 1, 4, 'A1&"丙"', ('lost',))
formula(ws, 1, 5, 'B1+40085', 40087.0, date)
# Row 3: a number with more than 15 digits, a percentage.
ws.write(2, 0, 1234567.123456789)
ws.write(2, 1, 0.5, percent)
# Row 4: days before and after 1900-03-01 (serials 1, 59, 61, 62).
for i, serial in enumerate([1, 59, 61, 62]):
    ws.write(3, i, serial, date)
# Row 5: a time of day, a date with a time.
ws.write(4, 0, 0.3541666666666667, time)
ws.write(4, 1, 40087.3541666666666667, stamp)

# Filler on a second sheet keeps the workbook stream out of the compound
# file's mini stream.
fill = wb.add_sheet('Sheet2')
for i in range(300):
    fill.write(i, 0, 'fill%d' % i)
wb.save('transfer_formulas.xls')
