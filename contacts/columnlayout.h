#pragma once
#include <QList>
#include <QString>

// The column layout row of a list table in 参数: items "field,title,flag;"
// where the flag "√" shows the column and an empty flag hides it.
namespace contacts {

struct LayoutItem {
    QString field;
    QString title;
    QString flag;
    bool operator==(const LayoutItem &o) const = default;
};

// Items of a stored text in their order; a piece of other than three parts
// is skipped.
QList<LayoutItem> ParseLayout(const QString &text);
// The stored form: every item, the last included, ends with ";".
QString LayoutText(const QList<LayoutItem> &items);
// Items whose flag is not empty.
int ShownCount(const QList<LayoutItem> &items);

// The stored text of a table's layout row ("" when there is none).
QString StoredLayout(const QString &table);

enum class LayoutSave { Stored, NothingShown, Failed };
// Replaces the value of the table's existing layout row (the value and the
// key are bound, so any title is stored as it stands). Refuses a layout that
// shows no column.
LayoutSave SaveLayout(const QString &table, const QList<LayoutItem> &items);

inline const QString kNothingShownMessage = QStringLiteral("不能隐藏所有列，请选择要显示的列号！");
inline const QString kLayoutFailedMessage = QStringLiteral("显示设置保存失败，请重试！");

} // namespace contacts
