#include "contactbook.h"

#include "common/csv.h"
#include "common/database.h"
#include "common/helpers.h"
#include "common/pinyin.h"
#include "platform/clock.h"
#include "platform/sqldb.h"


namespace contacts {

using namespace mosvel;

const QStringList &EditorFields()
{
    static const QStringList fields = {
        QStringLiteral("Name"), QStringLiteral("Corp"),  QStringLiteral("Tit"),  QStringLiteral("Phone"),
        QStringLiteral("Fax"),  QStringLiteral("ICQ"),   QStringLiteral("Mob"),  QStringLiteral("EMail"),
        QStringLiteral("Addr"), QStringLiteral("PC"),    QStringLiteral("HPhone"), QStringLiteral("Mem")};
    return fields;
}

QString LetterTabCaption(int index)
{
    if (index >= 0 && index < 26)
        return QString(QChar('A' + index));
    if (index == 26)
        return kAllTab;
    return QString();
}

ContactFilter FilterForTab(const QString &caption)
{
    if (caption == kAllTab)
        return {};
    return {QStringLiteral("WORD=?"), {caption}};
}

QString ContactInitial(const QString &name)
{
    if (name.isEmpty())
        return QString();
    // A character outside the basic plane is two UTF-16 units; it has no
    // initial either way, but take it whole.
    const int len = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    InitInitialTables();
    return GetInitials(name.left(len)).toUpper();
}

QDateTime PinDate(const QDateTime &endDat, bool toTop)
{
    const QDateTime start = toTop ? QDateTime(QDate(2100, 1, 1), QTime(0, 0, 0))
                                  : QDateTime(QDate(1900, 1, 1), QTime(23, 59, 59));
    if (!endDat.isValid())
        return start;
    if (toTop)
        return start <= endDat ? endDat.addSecs(1) : start;
    return start >= endDat ? endDat.addSecs(-1) : start;
}

PinOutcome PinRecord(qint64 contactId, bool toTop)
{
    if (contactId <= 0)
        return PinOutcome::NotRun;
    // Read and write in one transaction, so two pins at once cannot both
    // take the same end date.
    const bool ok = RunInTransaction([&](platform::sql::Connection &c) {
        const auto end = c.exec(toTop ? QStringLiteral("SELECT DAT FROM 通讯录 ORDER BY DAT DESC LIMIT 1")
                                      : QStringLiteral("SELECT DAT FROM 通讯录 ORDER BY DAT ASC LIMIT 1"));
        if (!end.ok)
            return false;
        QDateTime endDat;
        if (end.count() > 0)
            endDat = end.value(0, 0).toDateTime();
        const QDateTime when = PinDate(endDat, toTop);
        const auto upd = c.exec(QStringLiteral("UPDATE 通讯录 SET DAT=? WHERE ID=?"), {when, contactId});
        return upd.ok && upd.changes == 1;
    });
    return ok ? PinOutcome::Pinned : PinOutcome::Failed;
}

QString PinMessage(int listRow, bool toTop, bool succeeded)
{
    QString text = QStringLiteral("第") + QString::number(listRow);
    if (succeeded)
        return text + (toTop ? QStringLiteral("条记录置顶成功！") : QStringLiteral("条记录置底成功！"));
    return text + (toTop ? QStringLiteral("条记录置顶失败，请重试！") : QStringLiteral("条记录置底失败，请重试！"));
}

QStringList LoadContact(qint64 contactId)
{
    QStringList values;
    for (int i = 0; i < EditorFields().size(); ++i)
        values << QString();
    if (contactId <= 0)
        return values;
    Recordset rs = OpenRecordset(QStringLiteral("SELECT * FROM 通讯录 WHERE ID=?"), {contactId});
    if (rs.isOpen() && !rs.EOF_()) {
        for (int i = 0; i < EditorFields().size(); ++i) {
            const QVariant v = rs.Field(EditorFields().at(i));
            if (!v.isNull())
                values[i] = v.toString();
        }
    }
    CloseRecordset(rs);
    return values;
}

ContactSave SaveContact(qint64 contactId, const QStringList &values)
{
    const QStringList &fields = EditorFields();
    QVariantList params;
    for (int i = 0; i < fields.size(); ++i)
        params << values.value(i); // an empty box writes an empty text
    params << ContactInitial(values.value(0)) << platform::now();

    ContactSave out;
    out.ok = RunInTransaction([&](platform::sql::Connection &c) {
        const auto found = c.exec(QStringLiteral("SELECT ID FROM 通讯录 WHERE ID=?"), {contactId});
        if (!found.ok)
            return false;
        if (found.count() > 0) {
            QStringList sets;
            for (const QString &f : fields)
                sets << f + QStringLiteral("=?");
            sets << QStringLiteral("WORD=?") << QStringLiteral("DAT=?");
            QVariantList p = params;
            p << contactId;
            const auto r = c.exec(QStringLiteral("UPDATE 通讯录 SET ") + sets.join(',') + QStringLiteral(" WHERE ID=?"), p);
            out.workingId = contactId;
            return r.ok && r.changes == 1;
        }
        QStringList marks;
        for (int i = 0; i < params.size(); ++i)
            marks << QStringLiteral("?");
        const auto r = c.exec(QStringLiteral("INSERT INTO 通讯录(") + fields.join(',') + QStringLiteral(",WORD,DAT) VALUES(")
                                  + marks.join(',') + ')',
                              params);
        out.workingId = -r.lastInsertId;
        return r.ok && r.lastInsertId > 0;
    });
    if (!out.ok)
        out.workingId = contactId;
    return out;
}

QString ContactSaveFailedMessage()
{
    return QStringLiteral("通讯录保存失败，修改尚未保存，请重试！");
}

qint64 ContactIdFromArgument(const QString &text)
{
    const double v = mosvel::LeadingNumber(text);
    if (v > 9.0e18 || v < -9.0e18) // no contact has such a number
        return 0;
    return roundHalfEvenToInt(v);
}

} // namespace contacts
