#include "hubhelpers.h"

#include "common/database.h"
#include "common/helpers.h"

#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QMouseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegion>
#include <QTableWidget>
#include <QThreadPool>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <future>
#include <memory>
#include <vector>

namespace mosvel {

namespace {

// The 32-bit layout a pixmap keeps its pixels in.
void convertToPixmapLayout(QImage &image)
{
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// A picture file as an image, by the format its name ends in. Safe on any
// thread.
QImage readPictureImage(const QString &path, const QFileInfo &file)
{
    // Left to guess, Qt loads every image plugin it has to ask each about a
    // format it reads itself (a PNG); the name's ending is the format here.
    QImageReader reader(path, file.suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull())
        image = QImage(path); // a picture whose name does not tell its format
    // Made here, a pixmap made of it takes the pixels as they are.
    if (!image.isNull())
        convertToPixmapLayout(image);
    return image;
}

// Pictures being read ahead, by path. Only the thread that asked for them
// (the GUI thread) touches the table; the reader only keeps its promises.
QHash<QString, std::shared_future<QImage>> &picturesAhead()
{
    static QHash<QString, std::shared_future<QImage>> ahead;
    return ahead;
}

QImage takePictureReadAhead(const QString &path)
{
    const std::shared_future<QImage> image = picturesAhead().take(path);
    return image.valid() ? image.get() : QImage();
}

} // namespace

void ReadPicturesAhead(const QStringList &paths)
{
    auto promises = std::make_shared<std::vector<std::pair<QString, std::promise<QImage>>>>();
    for (const QString &path : paths) {
        if (path.isEmpty() || picturesAhead().contains(path))
            continue;
        promises->emplace_back(path, std::promise<QImage>());
        picturesAhead().insert(path, promises->back().second.get_future().share());
    }
    if (promises->empty())
        return;
    // The application waits for its pool's work as it ends.
    QThreadPool::globalInstance()->start([promises] {
        for (auto &[path, promise] : *promises) {
            const QFileInfo file(path);
            promise.set_value(file.isFile() ? readPictureImage(path, file) : QImage());
        }
    });
}

QPixmap LoadPicture(const QString &path)
{
    const QFileInfo file(path);
    const QImage readAhead = takePictureReadAhead(path);
    if (path.isEmpty() || !file.isFile())
        return QPixmap();
    // The file's size and time are part of the key, so a picture replaced
    // on disk is read again.
    const QString key = QStringLiteral("mosvel-picture:%1:%2:%3")
                            .arg(file.absoluteFilePath())
                            .arg(file.size())
                            .arg(file.lastModified().toMSecsSinceEpoch());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QImage image = readAhead.isNull() ? readPictureImage(path, file) : readAhead;
    if (image.isNull())
        return QPixmap();
    picture = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, picture);
    return picture;
}

namespace {

// The first pixel of the key colour in reading order; (-1, -1) when the
// picture has none.
QPoint firstKeyPixel(const QImage &image, QRgb key)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key)
                return {x, y};
    }
    return {-1, -1};
}

// The window's mask: what the key colour leaves of its picture (an image of
// 32-bit pixels the size of the window in device pixels).
void applyColorKey(QWidget *window, const QImage &image, QRgb key)
{
    // The pixels of the key colour, as a region (whichever bit value the
    // bitmap gives them).
    const QImage bits = image.createMaskFromColor(key, Qt::MaskOutColor);
    QRegion region(QBitmap::fromImage(bits));
    const QRect all(QPoint(0, 0), image.size());
    const QPoint keyPixel = firstKeyPixel(image, key);
    if (keyPixel.x() < 0) {
        window->clearMask();
        return;
    }
    QRegion keyed = region.contains(keyPixel) ? region : QRegion(all).subtracted(region);
    QRegion shown = QRegion(all).subtracted(keyed);
    const qreal dpr = window->devicePixelRatioF();
    if (dpr != 1.0) {
        QTransform t;
        t.scale(1 / dpr, 1 / dpr);
        shown = t.map(shown);
    }
    window->setMask(shown);
}

} // namespace

void SetWindowColorKey(QWidget *window, qint64 bgrKey)
{
    if (!window)
        return;
    // X11 has no colour-keyed windows; the shape of the window (its mask) is
    // what the key colour leaves of the window's own picture. Its controls
    // are not drawn for it: none shows the key colour, and drawing every
    // card and list once more cost the start more than the rest of the mask.
    if (window->size().isEmpty())
        return;
    QImage image(window->size() * window->devicePixelRatioF(), QImage::Format_RGB32);
    image.setDevicePixelRatio(window->devicePixelRatioF());
    image.fill(Qt::white);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    applyColorKey(window, image, ColorFromBgr(bgrKey).rgb());
}

void SetWindowColorKey(QWidget *window, qint64 bgrKey, const QImage &picture)
{
    if (!window || window->size().isEmpty())
        return;
    if (picture.isNull()) {
        SetWindowColorKey(window, bgrKey);
        return;
    }
    // Stretched to the window as its background draws it. A pixel that is
    // not fully opaque never shows the key colour (drawn over white, it was
    // never pure), so 32-bit pixels are compared as they are.
    const QSize size = window->size() * window->devicePixelRatioF();
    QImage image = picture.size() == size ? picture : picture.scaled(size);
    if (image.depth() != 32)
        convertToPixmapLayout(image);
    applyColorKey(window, image, ColorFromBgr(bgrKey).rgb());
}

void SetTopmost(QWidget *window)
{
    if (!window)
        return;
    if (!(window->windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (visible)
            window->show();
    }
    if (window->isVisible())
        window->raise();
}

namespace {
// Moves a window with the pointer until the left button is released; used
// where the window system offers no move loop of its own (no window manager).
class PointerDrag : public QObject
{
public:
    explicit PointerDrag(QWidget *window)
        : QObject(window), m_window(window), m_offset(QCursor::pos() - window->pos())
    {
        qApp->installEventFilter(this);
        m_window->grabMouse();
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove) {
            m_window->move(QCursor::pos() - m_offset);
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease) {
            finish();
            return true;
        }
        return false;
    }

private:
    void finish()
    {
        qApp->removeEventFilter(this);
        m_window->releaseMouse();
        deleteLater();
    }
    QWidget *m_window;
    QPoint m_offset;
};
} // namespace

void DragWindow(QWidget *window, int button)
{
    if (!window || button != 1)
        return;
    QWidget *top = window->window();
    QWindow *w = top->windowHandle();
    if (w && w->startSystemMove())
        return;
    new PointerDrag(top);
}

QString CutAt(QString &text, const QString &marker, bool fromStart)
{
    if (marker.isEmpty())
        return QString();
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

namespace {

// The text still being worked on: `carry` (what the last replacement put in,
// searched again) followed by `source` from `from` on. Positions count from
// the start of `carry`.
struct ReplaceTail {
    const QString &source;
    qsizetype from = 0;
    QString carry;

    qsizetype size() const { return carry.size() + source.size() - from; }
    // First `needle` at or after `start`, or -1; one found in `carry` may run
    // on into `source`.
    qsizetype find(const QString &needle, qsizetype start) const
    {
        if (start < carry.size()) {
            const QString joint = carry + source.mid(from, needle.size() - 1);
            const qsizetype j = joint.indexOf(needle, start);
            if (j >= 0 && j < carry.size())
                return j;
            start = carry.size();
        }
        const qsizetype i = source.indexOf(needle, from + (start - carry.size()));
        return i < 0 ? -1 : i - from + carry.size();
    }
    // Appends the first `count` characters to `out` and drops them.
    void moveTo(QString &out, qsizetype count)
    {
        const qsizetype inCarry = qMin(count, carry.size());
        out += QStringView(carry).left(inCarry);
        carry.remove(0, inCarry);
        out += QStringView(source).mid(from, count - inCarry);
        from += count - inCarry;
    }
    void drop(qsizetype count)
    {
        const qsizetype inCarry = qMin(count, carry.size());
        carry.remove(0, inCarry);
        from += count - inCarry;
    }
};

} // namespace

QString ReplaceBetween(QString &text, const QString &openMark, const QString &closeMark,
                       const QString &replacement)
{
    if (text.isEmpty() || openMark.isEmpty() || closeMark.isEmpty())
        return text;
    // The search goes on from where the last span began, so the inserted text
    // is seen too; except when the replacement itself holds a whole span: then
    // it goes on after it, or the replacing would never end. The result is
    // built in one pass (a page of megabytes with many thousand tags must not
    // be copied once per tag).
    const qsizetype inner = replacement.indexOf(openMark);
    const bool selfSpanning = inner >= 0 && replacement.indexOf(closeMark, inner + openMark.size()) >= 0;
    const QString source = text;
    ReplaceTail tail{source};
    QString out;
    out.reserve(source.size());
    for (;;) {
        const qsizetype p = tail.find(openMark, 0);
        const qsizetype q = p < 0 ? -1 : tail.find(closeMark, p + openMark.size());
        if (q < 0)
            break;
        tail.moveTo(out, p);
        tail.drop(q + closeMark.size() - p);
        if (selfSpanning)
            out += replacement;
        else
            tail.carry.prepend(replacement);
    }
    tail.moveTo(out, tail.size());
    text = out;
    return text;
}

QString RepeatChar(int count, const QString &ch)
{
    if (count <= 0 || ch.isEmpty())
        return QString();
    return QString(count, ch.at(0));
}

QString SiteRoot(const QString &address)
{
    QString base = address.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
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
    return TableFields(table).contains(field, Qt::CaseSensitive);
}

} // namespace mosvel
