#include "parameterfile.h"
#include "financedb.h"

#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace finance {

QStringList &Parameters()
{
    static QStringList entries = [] {
        QStringList l;
        for (int i = 0; i < kParameterCount; ++i)
            l.append(QString());
        return l;
    }();
    return entries;
}

QString Parameter(int index)
{
    return Parameters().value(index);
}

void SetParameter(int index, const QString &value)
{
    if (index >= 0 && index < kParameterCount)
        Parameters()[index] = value.trimmed();
}

QString ParameterFilePath()
{
    return platform::dataFile(QStringLiteral("Parameter.dat"));
}

QString DefaultDatabasePath()
{
    return platform::dataFile(QStringLiteral("收支记录.dat"));
}

QStringList ParseParameterText(const QString &text, int maxFields)
{
    QStringList fields;
    int i = 0;
    const int n = text.size();
    auto skipLineEnd = [&] {
        if (i < n && text.at(i) == QLatin1Char('\r'))
            ++i;
        if (i < n && text.at(i) == QLatin1Char('\n'))
            ++i;
    };
    while (i < n && fields.size() < maxFields) {
        // Blanks before a field are not part of it.
        while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        QString field;
        if (text.at(i) == QLatin1Char('"')) {
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) { // a damaged last line: take what is there
                field = text.mid(i + 1);
                i = n;
            } else {
                field = text.mid(i + 1, close - i - 1);
                i = close + 1;
            }
            // Whatever follows the closing quote up to the separator is dropped.
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                   && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else {
            const int start = i;
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                   && text.at(i) != QLatin1Char('\n'))
                ++i;
            field = text.mid(start, i - start);
        }
        if (i < n && text.at(i) == QLatin1Char(','))
            ++i;
        else
            skipLineEnd();
        fields.append(field.trimmed());
    }
    return fields;
}

QString ParameterText(const QStringList &entries)
{
    QString out;
    for (int i = 0; i < kParameterCount; ++i)
        out += QLatin1Char('"') + entries.value(i).trimmed() + QStringLiteral("\"\r\n");
    return out;
}

void LoadParameterFile()
{
    QStringList &entries = Parameters();
    for (QString &e : entries)
        e.clear();
    LockDatabase();
    QFile f(ParameterFilePath());
    if (f.open(QIODevice::ReadOnly)) {
        QStringDecoder decoder("GB18030");
        const QString text = decoder.decode(f.readAll());
        const QStringList fields = ParseParameterText(text, kParameterCount);
        for (int i = 0; i < fields.size(); ++i)
            entries[i] = fields.at(i);
    }
    if (entries[kDatabasePathEntry].isEmpty())
        entries[kDatabasePathEntry] = DefaultDatabasePath();
}

bool SaveParameterFile()
{
    QSaveFile f(ParameterFilePath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // GB18030 writes every GBK character with GBK's bytes and still holds
    // the rare character GBK lacks, so no path is garbled on the way.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(ParameterText(Parameters()));
    f.write(bytes);
    return f.commit();
}

void RememberRecentDatabase(const QString &path)
{
    QStringList recent = RecentDatabases();
    const QString clean = QDir::cleanPath(path);
    recent.removeAll(clean);
    recent.prepend(clean);
    for (int i = 0; i < kRecentCount; ++i)
        SetParameter(kFirstRecentEntry + i, recent.value(i));
}

QStringList RecentDatabases()
{
    QStringList l;
    for (int i = 0; i < kRecentCount; ++i) {
        const QString p = Parameter(kFirstRecentEntry + i);
        if (!p.isEmpty())
            l.append(p);
    }
    return l;
}

} // namespace finance
