# Makes the damaged and crafted workbooks the readers must refuse or read
# safely, with Python's own zipfile:  /usr/bin/python3 transfer_crafted_xlsx.py
import zipfile

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '</Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
             '</Relationships>')


def workbook(names):
    sheets = ''.join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (n, i + 1, i + 1) for i, n in enumerate(names))
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
            '<sheets>%s</sheets></workbook>' % sheets)


def rels(targets):
    items = ''.join('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="%s"/>'
                    % (i + 1, t) for i, t in enumerate(targets))
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>' % items)


def sheet(cells):
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>%s</sheetData></worksheet>'
            % cells)


GOOD_SHEET = sheet('<row r="1"><c r="A1" t="inlineStr"><is><t>好</t></is></c></row>')


def package(path, parts):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', ROOT_RELS)
        for name, text in parts.items():
            z.writestr(name, text)


# A sheet whose relationship climbs above the package root.
package('transfer_crafted_climb.xlsx', {
    'xl/workbook.xml': workbook(['名单', '外面']),
    'xl/_rels/workbook.xml.rels': rels(['worksheets/sheet1.xml', '../../x']),
    'xl/worksheets/sheet1.xml': GOOD_SHEET,
})
# The same from an absolute target.
package('transfer_crafted_absolute.xlsx', {
    'xl/workbook.xml': workbook(['名单']),
    'xl/_rels/workbook.xml.rels': rels(['/../../../etc/passwd']),
    'xl/worksheets/sheet1.xml': GOOD_SHEET,
})
# A workbook part that is not well-formed XML.
package('transfer_crafted_badxml.xlsx', {
    'xl/workbook.xml': '<workbook><sheets><sheet name="名单" r:id="rId1"',
    'xl/_rels/workbook.xml.rels': rels(['worksheets/sheet1.xml']),
    'xl/worksheets/sheet1.xml': GOOD_SHEET,
})
# A sheet part that the package does not hold.
package('transfer_crafted_nopart.xlsx', {
    'xl/workbook.xml': workbook(['名单']),
    'xl/_rels/workbook.xml.rels': rels(['worksheets/sheet9.xml']),
})
# Cells whose references, shared-string index and style are out of all range.
package('transfer_crafted_cells.xlsx', {
    'xl/workbook.xml': workbook(['名单']),
    'xl/_rels/workbook.xml.rels': rels(['worksheets/sheet1.xml']),
    'xl/sharedStrings.xml': '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>甲</t></si></sst>',
    'xl/worksheets/sheet1.xml': sheet(
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>99999999</v></c>'
        '<c r="ZZZZZZZZZZ1"><v>1</v></c><c r="C99999999999999"><v>2</v></c><c r="D1" s="77777"><v>3</v></c></row>'
        '<row r="-5"><c r="A2"><v>4</v></c></row>'
        '<row r="2"><c r="A2" t="s"><v>-1</v></c><c r="B2"><f>A1</f></c></row>'),
})
# A zip cut short.
with open('transfer_crafted_climb.xlsx', 'rb') as f:
    head = f.read(300)
with open('transfer_crafted_truncated.xlsx', 'wb') as f:
    f.write(head)
