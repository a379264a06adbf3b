/*
 * Converts a list table's column layout between its stored "field,title,flag;" text and a list of
 * items, counts the shown columns, and reads or rewrites that table's row in 参数. ParseLayout and
 * LayoutText only work on text; StoredLayout and SaveLayout reach the database, and SaveLayout
 * checks ShownCount before it writes anything.
 */
#include "columnlayout.h"

#include "common/database.h"

#include <QStringList>

namespace contacts {

QList<LayoutItem> ParseLayout(const QString &text)
{
    QList<LayoutItem> items;
    const QStringList pieces = text.split(QLatin1Char(';'));
    for (const QString &piece : pieces) {
        // The stored text ends with ";", so the last piece is empty and is skipped here;
        // "Name,姓名,√;Corp,公司,;" gives two items, the second with an empty flag, since split keeps
        // the empty part after the last comma.
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(QLatin1Char(','));
        if (parts.size() != 3)
            continue;
        items.append({parts.at(0), parts.at(1), parts.at(2)});
    }
    return items;
}

QString LayoutText(const QList<LayoutItem> &items)
{
    QString text;
    for (const LayoutItem &i : items)
        text += i.field + ',' + i.title + ',' + i.flag + ';';
    return text;
}

int ShownCount(const QList<LayoutItem> &items)
{
    int n = 0;
    for (const LayoutItem &i : items)
        if (!i.flag.isEmpty())
            ++n;
    return n;
}

QString StoredLayout(const QString &table)
{
    return mosvel::LookupValue(QStringLiteral("参数"), table, QStringLiteral("Var"), QStringLiteral("Con")).toString();
}

LayoutSave SaveLayout(const QString &table, const QList<LayoutItem> &items)
{
    if (ShownCount(items) == 0)
        return LayoutSave::NothingShown;
    // Only an existing row is changed; the rows ship with the database.
    const auto r = mosvel::RunSql(QStringLiteral("UPDATE 参数 SET Con=? WHERE Var=?"), {LayoutText(items), table});
    return r.ok ? LayoutSave::Stored : LayoutSave::Failed;
}

} // namespace contacts
