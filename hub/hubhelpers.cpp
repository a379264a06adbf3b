/*
 * Standalone helpers for the hub's windows, text, grids and database. The window helpers set a
 * shape mask from a key colour, keep a window on top, or start a system move. The text helpers cut
 * or replace around markers in place. Delay pumps the event loop and gives up once the flag
 * registered through SetDelayExitFlag is set. The lookups check that the table and field exist
 * before they build any SQL.
 */
#include "hubhelpers.h"

#include "common/database.h"
#include "common/helpers.h"

#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QTableWidget>
#include <QWidget>
#include <QWindow>

namespace mosvel {

void SetWindowColorKey(QWidget *window, qint64 bgrKey)
{
    if (!window)
        return;
    // X11 has no colour-keyed windows; the shape of the window (its mask) is
    // what the key colour leaves of the window's own rendering.
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return;
    const QColor key = ColorFromBgr(bgrKey);
    // Pixels that differ from the key colour make up the mask. grab() renders at the device pixel
    // ratio, so when that ratio is not 1 the bitmap is scaled back to the widget's size before it
    // becomes the region.
    const QImage mask = image.createMaskFromColor(key.rgb(), Qt::MaskOutColor);
    QBitmap bitmap = QBitmap::fromImage(mask);
    const qreal dpr = window->devicePixelRatioF();
    if (dpr != 1.0)
        bitmap = QBitmap::fromPixmap(bitmap.scaled(window->size()));
    window->setMask(QRegion(bitmap));
}

void SetTopmost(QWidget *window)
{
    if (!window)
        return;
    // Changing window flags hides a visible window, so the window is shown again afterwards. It is
    // raised on every call.
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            window->show();
    }
    if (window->isVisible())
        window->raise();
}

void DragWindow(QWidget *window, int button)
{
    // Button 1 is the left button, as VbButton numbers it. Only the left button moves the
    // top-level window through the window system.
    if (!window || button != 1)
        return;
    if (QWindow *w = window->window()->windowHandle())
        w->startSystemMove();
}

QString CutAt(QString &text, const QString &marker, bool fromStart)
{
    if (marker.isEmpty())
        return QString();
    // Example: with text "a=b=c" and marker "=", the fromStart case returns "a" and leaves "b=c";
    // the other case returns "c" and leaves "a=b". When the marker is absent the text is left
    // unchanged.
    const qsizetype p = fromStart ? text.indexOf(marker) : text.lastIndexOf(marker);
    if (p < 0)
        return QString();
    if (fromStart) {
        const QString before = text.left(p);
        text = text.mid(p + marker.size());
        return before;
    }
    const QString after = text.mid(p + marker.size());
    text = text.left(p);
    return after;
}

QString ReplaceBetween(QString &text, const QString &openMark, const QString &closeMark,
                       const QString &replacement)
{
    if (text.isEmpty() || openMark.isEmpty() || closeMark.isEmpty())
        return text;
    // Search again from where the last span began (the inserted text is seen
    // too), except when the replacement itself holds a whole span: then go
    // on after it, or the replacing would never end.
    const qsizetype inner = replacement.indexOf(openMark);
    const bool selfSpanning = inner >= 0 && replacement.indexOf(closeMark, inner + openMark.size()) >= 0;
    qsizetype p = text.indexOf(openMark);
    // Example: the text "a[1]b[2]" with marks "[" and "]" and replacement "-" becomes "a-b[2]" and
    // then "a-b-". An open mark with no close mark after it ends the loop.
    while (p >= 0) {
        const qsizetype q = text.indexOf(closeMark, p + openMark.size());
        if (q < 0)
            break;
        text = text.left(p) + replacement + text.mid(q + closeMark.size());
        p = text.indexOf(openMark, selfSpanning ? p + replacement.size() : p);
    }
    return text;
}

QString RepeatChar(int count, const QString &ch)
{
    // Only the first character of ch is repeated.
    if (count <= 0 || ch.isEmpty())
        return QString();
    return QString(count, ch.at(0));
}

QString ShortPathOf(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo fi(path);
    if (!fi.exists())
        return QString();
    return fi.absoluteFilePath();
}

void OpenDocument(const QString &path)
{
    OpenUrl(path);
}

namespace {
// The pointer is not owned and must stay valid while Delay runs. Null means Delay never gives up
// early.
const bool *g_exitFlag = nullptr;
}

void SetDelayExitFlag(const bool *flag)
{
    g_exitFlag = flag;
}

void Delay(int passes)
{
    if (passes < 0)
        return;
    // The loop runs passes + 1 times, so Delay(0) still processes events once. The flag is checked
    // before each pass.
    for (int i = 0; i <= passes; ++i) {
        if (g_exitFlag && *g_exitFlag)
            return;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void ColorGridCell(QTableWidget *grid, int row, int col, const QColor &colour)
{
    if (!grid || row < 0 || col < 0 || row >= grid->rowCount() || col >= grid->columnCount())
        return;
    // This moves the current cell, so after ColorGridRow the current cell is the row's last
    // column. Missing items are created so that empty cells can be coloured too.
    grid->setCurrentCell(row, col);
    QTableWidgetItem *item = grid->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, col, item);
    }
    item->setForeground(colour);
}

void ColorGridRow(QTableWidget *grid, int row, const QColor &colour)
{
    if (!grid)
        return;
    for (int c = 0; c < grid->columnCount(); ++c)
        ColorGridCell(grid, row, c, colour);
}

QVariant LookupValueWhere(const QString &table, const QString &condition, const QString &field,
                          const QVariantList &params)
{
    // A missing table, field or row gives an empty string, while a row whose field is invalid
    // gives a null QVariant. The condition is inserted verbatim, and params bind its placeholders.
    if (!TableExists(table))
        return QString();
    const QString realField = FieldOfTable(table, field);
    if (realField.isEmpty())
        return QString();
    QString sql = QStringLiteral("SELECT ") + QuoteIdentifier(realField) + QStringLiteral(" FROM ")
                  + QuoteIdentifier(table);
    if (!condition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    sql += QStringLiteral(" LIMIT 1");
    Recordset rs = OpenRecordset(sql, params);
    QVariant result = QString();
    if (rs.isOpen() && rs.RecordCount() >= 1) {
        result = rs.Field(0);
        if (!result.isValid())
            result = QVariant();
    }
    CloseRecordset(rs);
    return result;
}

bool FieldExists(const QString &table, const QString &field)
{
    if (!TableExists(table))
        return false;
    // The field name must match exactly, case included.
    return TableFields(table).contains(field, Qt::CaseSensitive);
}

} // namespace mosvel
