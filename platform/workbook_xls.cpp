// Reading the old binary .xls through libfreexl.
#include "platform/workbook_private.h"

#include <QFile>

#include <freexl.h>

namespace platform::workbook::detail {

namespace {

class XlsFile {
public:
    explicit XlsFile(const QString &path)
    {
        m_rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
    }
    ~XlsFile()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    int error() const
    {
        if (m_rc == FREEXL_OK)
            return NoError;
        if (m_rc == FREEXL_FILE_NOT_FOUND)
            return FileNotOpened;
        if (m_rc == FREEXL_INSUFFICIENT_MEMORY)
            return TooLarge;
        return NotAWorkbook;
    }
    const void *handle() const { return m_handle; }
    QStringList names() const
    {
        QStringList out;
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
            return out;
        for (unsigned short i = 0; i < count; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(m_handle, i, &name) == FREEXL_OK && name)
                out << QString::fromUtf8(name);
            else
                out << QString();
        }
        return out;
    }
private:
    const void *m_handle = nullptr;
    int m_rc = FREEXL_OK;
};

QString cellText(const FreeXL_CellValue &v)
{
    switch (v.type) {
    case FREEXL_CELL_INT:
        return QString::number(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(v.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

int xlsSheetNames(const QString &path, QStringList *names)
{
    XlsFile f(path);
    if (f.error() != NoError)
        return f.error();
    *names = f.names();
    return NoError;
}

int xlsReadSheet(const QString &path, const QString &sheet, int firstRow, int lastRow, SheetData *out)
{
    XlsFile f(path);
    if (f.error() != NoError)
        return f.error();
    const QStringList names = f.names();
    int index = -1;
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(sheet, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    if (index < 0)
        return NoSuchSheet;
    if (freexl_select_active_worksheet(f.handle(), (unsigned short)index) != FREEXL_OK)
        return NotAWorkbook;
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(f.handle(), &rows, &columns) != FREEXL_OK)
        return NotAWorkbook;
    const int last = qMin<qint64>(lastRow, rows);
    for (int r = firstRow; r <= last; ++r)
        for (int c = 1; c <= columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(f.handle(), unsigned(r - 1), (unsigned short)(c - 1), &v) != FREEXL_OK)
                continue;
            if (v.type != FREEXL_CELL_NULL)
                out->set(r, c, cellText(v));
        }
    return NoError;
}

} // namespace platform::workbook::detail
