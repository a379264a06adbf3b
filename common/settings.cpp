/*
 * Reads and writes the 参数 table's Var/Con pairs, and keeps column-width lists and window
 * placements there in twips. Writes run inside RunInTransaction and stop at the first key that
 * fails. Placements are stored as "L;T;W;H" under "窗口参数：" plus a name. DecidePlacement turns such
 * a text back into a move and a resize, and RestoreWindowPlacement applies them in pixels before
 * KeepClearOfCard.
 */
#include "settings.h"
#include "database.h"
#include "helpers.h"
#include "messages.h"
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace mosvel {

QString SettingValue(const QString &key)
{
    return LookupValue(QStringLiteral("参数"), key, QStringLiteral("Var"), QStringLiteral("Con")).toString();
}

namespace {

// Replaces the value of the key's first row, or adds one.
bool storeSetting(platform::sql::Connection &c, const QString &key, const QString &value)
{
    // Only the key's lowest-ID row changes, so duplicate rows keep their values. When no row
    // changes, the key has no row yet and one is inserted.
    const auto upd = c.exec(QStringLiteral("UPDATE 参数 SET Con=? WHERE ID=(SELECT ID FROM 参数 WHERE Var=? "
                                           "ORDER BY ID LIMIT 1)"),
                            {value, key});
    if (!upd.ok)
        return false;
    if (upd.changes > 0)
        return true;
    return c.exec(QStringLiteral("INSERT INTO 参数(Var,Con) VALUES(?,?)"), {key, value}).ok;
}

} // namespace

bool SaveSettingValue(const QString &key, const QString &value)
{
    return SaveSettingValues({{key, value}});
}

bool SaveSettingValues(const QList<QPair<QString, QString>> &values)
{
    QString failedKey;
    const bool ok = RunInTransaction([&](platform::sql::Connection &c) {
        // Returning false stops at the first key that cannot be stored and keeps that key for the
        // message.
        for (const auto &[key, value] : values) {
            if (!storeSetting(c, key, value)) {
                failedKey = key;
                return false;
            }
        }
        return true;
    });
    if (!ok && !TellKeyRefusal(CurrentDb())) {
        // A transaction that could not begin or commit names the first key.
        const QString key = !failedKey.isEmpty() ? failedKey : values.isEmpty() ? QString() : values.first().first;
        MsgBox(QStringLiteral("数据库打开错误(SELECT * FROM 参数 WHERE Var='") + key + QStringLiteral("')！"),
               MsgButtons::Ok, MsgIcon::Critical);
    }
    return ok;
}

QString ColumnWidthListText(const QList<int> &widths)
{
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    return parts.join(kFieldSeparator);
}

bool ParseColumnWidthList(const QString &text, int columns, QList<int> *widths)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(kFieldSeparator);
    if (parts.size() != columns)
        return false;
    QList<int> out;
    for (const QString &p : parts)
        out << int(roundHalfEvenToInt(p.trimmed().toDouble()));
    if (widths)
        *widths = out;
    return true;
}

bool SaveColumnWidthList(const QList<int> &widths, const QString &key)
{
    return SaveSettingValue(key, ColumnWidthListText(widths));
}

bool LoadColumnWidthList(const QString &key, int columns, QList<int> *widths)
{
    return ParseColumnWidthList(SettingValue(key), columns, widths);
}

PlacementDecision DecidePlacement(const QString &stored, const QSize &screen)
{
    PlacementDecision d;
    if (stored.isEmpty())
        return d;
    const QStringList p = stored.split(';');
    if (p.size() < 4)
        return d;
    auto num = [](const QString &s) { return int(roundHalfEvenToInt(s.trimmed().toDouble())); };
    const int l = num(p[0]), t = num(p[1]), w = num(p[2]), h = num(p[3]);
    // Moves only when the top-left lies before the desktop's far edges and part of the frame lies
    // past its origin. Example: "1200;-300;6000;4000" on a 19200 x 10800 desktop moves, since -300
    // + 4000 > 0. "0;0;0;0" fails 0 + 0 > 0.
    if (screen.width() > l && screen.height() > t && t + h > 0 && l + w > 0) {
        d.move = true;
        d.position = QPoint(l, t);
    }
    // A zero or negative size, as in "0;0;0;0", keeps the window's own size.
    if (w > 0 && h > 0) {
        d.resize = true;
        d.size = QSize(w, h);
    }
    return d;
}

QString WindowPlacementText(const QRect &r, int screenWidth)
{
    // A frame at least the screen's width is stored as "0;0;0;0", which DecidePlacement reads as
    // neither a move nor a resize.
    if (r.width() >= screenWidth)
        return QStringLiteral("0;0;0;0");
    return QStringLiteral("%1;%2;%3;%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

namespace {

QScreen *screenOf(QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}

QSize screenTwips(QWidget *w)
{
    QScreen *s = screenOf(w);
    if (!s)
        return {};
    return s->geometry().size() * kTwipsPerPixel;
}

// The extent of the whole desktop from its origin, all monitors together: a
// place kept on a second monitor lies beyond the first one's width.
QSize desktopTwips(QWidget *w)
{
    QScreen *s = screenOf(w);
    if (!s)
        return {};
    // Measured from the origin, not the virtual width. Two 1920-pixel monitors side by side give
    // right = 3839, so 3840 pixels before conversion.
    const QRect v = s->virtualGeometry();
    return QSize(v.right() + 1, v.bottom() + 1) * kTwipsPerPixel;
}

} // namespace

void SaveWindowPlacement(QWidget *window, const QString &name)
{
    if (!window)
        return;
    // Uses UsersSize, so a size the placement rule shrank is not stored as the user's.
    const QRect px(window->pos(), UsersSize(window));
    const QRect tw(px.topLeft() * kTwipsPerPixel, px.size() * kTwipsPerPixel);
    const QString key = QStringLiteral("窗口参数：") + name;
    const QString value = WindowPlacementText(tw, screenTwips(window).width());
    // One transaction: the old row is never lost without the new one.
    RunInTransaction([&](platform::sql::Connection &c) {
        // Every row of the key is deleted, unlike storeSetting, so duplicates go. A failure is not
        // reported.
        return c.exec(QStringLiteral("DELETE FROM 参数 WHERE Var=?"), {key}).ok
            && c.exec(QStringLiteral("INSERT INTO 参数(Var,Con) VALUES(?,?)"), {key, value}).ok;
    });
}

PlacementDecision StoredPlacement(QWidget *window, const QString &name)
{
    return DecidePlacement(SettingValue(QStringLiteral("窗口参数：") + name), desktopTwips(window));
}

void RestoreWindowPlacement(QWidget *window, const QString &name)
{
    if (!window)
        return;
    const PlacementDecision d = StoredPlacement(window, name);
    if (d.move)
        window->move(TwipsToPixels(d.position.x()), TwipsToPixels(d.position.y()));
    if (d.resize)
        window->resize(TwipsToPixels(d.size.width()), TwipsToPixels(d.size.height()));
    // A window not shown yet passes the placement rule as it shows.
    KeepClearOfCard(window);
}

} // namespace mosvel
