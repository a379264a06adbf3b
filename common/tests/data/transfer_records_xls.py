# Makes transfer_records.xls and transfer_records_1904.xls (BIFF8) with Debian's
# python3-xlwt: /usr/bin/python3 transfer_records_xls.py
# Shared strings long enough to run on into CONTINUE records, whole numbers
# (RK, MULRK), Booleans, dates and times in both date systems.
import xlwt, sys, datetime
for name, d1904 in (('transfer_records.xls', False), ('transfer_records_1904.xls', True)):
    wb = xlwt.Workbook(encoding='utf-8')
    wb.dates_1904 = d1904
    ws = wb.add_sheet('记录')
    long_text = '长' * 5000 + 'end'          # runs over into CONTINUE records
    ws.write(0, 0, '文本')
    ws.write(0, 1, long_text)
    ws.write(0, 2, 'x' * 9000)
    ws.write(1, 0, 42)
    ws.write(1, 1, -7)
    ws.write(1, 2, 1.25)
    ws.write(1, 3, 123456789.125)
    ws.write(2, 0, True)
    ws.write(2, 1, False)
    ws.write(3, 0, datetime.datetime(2009, 10, 1, 8, 30), xlwt.easyxf(num_format_str='yyyy-mm-dd hh:mm'))
    ws.write(3, 1, datetime.date(2024, 3, 1), xlwt.easyxf(num_format_str='yyyy-mm-dd'))
    ws.write(3, 2, datetime.time(18, 0), xlwt.easyxf(num_format_str='hh:mm:ss'))
    for c in range(6):
        ws.write(4, c, c * 10)
    wb.add_sheet('空表')
    wb.save(name)
