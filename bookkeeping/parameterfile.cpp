#include "parameterfile.h"
#include "financedb.h"

#include "platform/files.h"
#include "platform/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

namespace {
// The state of this run's settings file, set by LoadParameterFile.
bool s_defaultBook = false; // entry 51 was filled with the default book
bool s_leaveFile = false;   // the file is not to be written in this run
} // namespace

void SetParameter(int index, const QString &value)
{
    if (index >= 0 && index < kParameterCount)
        Parameters()[index] = value.trimmed();
    if (index == kDatabasePathEntry)
        s_defaultBook = false;
}

bool BookChosenByDefault()
{
    return s_defaultBook;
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

namespace {

// A path the program could open: no control characters or replaced bytes,
// absolute here or an old drive-letter path.
bool IsPlausiblePath(const QString &p)
{
    if (p.isEmpty() || p.contains(QChar::ReplacementCharacter))
        return false;
    for (QChar c : p)
        if (c.unicode() < 0x20)
            return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\\\"));
    return QDir::isAbsolutePath(p) || drive.match(p).hasMatch();
}

// Book paths a damaged text still holds: every absolute path ending in .dat
// that names an existing file.
QStringList BooksInText(const QString &text)
{
    QStringList books;
    static const QRegularExpression path(QStringLiteral("/[^\"\\r\\n\\x00]*?\\.dat"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QString p = QDir::cleanPath(it.next().captured(0));
        if (QFileInfo(p).isFile() && !books.contains(p))
            books << p;
    }
    return books;
}

} // namespace

namespace {

// An entry with bytes that were not text, or control characters, cannot be
// read back as what was written: it is not carried on.
bool IsReadableEntry(const QString &e)
{
    if (e.contains(QChar::ReplacementCharacter))
        return false;
    for (QChar c : e)
        if (c.unicode() < 0x20)
            return false;
    return true;
}

// Keeps the damaged file beside it. A copy made at an earlier start is the
// user's first evidence and is never overwritten: the same bytes there are
// taken as kept, other bytes go to the next free name.
QString KeepDamagedCopy(const QString &file, const QByteArray &bytes)
{
    for (int n = 1; n <= 9; ++n) {
        const QString copy = file + QStringLiteral(".bad") + (n == 1 ? QString() : QString::number(n));
        const platform::OwnFileRead existing = platform::readOwnFile(copy, kParameterFileLimit);
        if (existing.exists) {
            if (existing.ok && existing.data == bytes)
                return copy;
            continue;
        }
        if (platform::writeOwnFile(copy, bytes))
            return copy;
        return QString();
    }
    return QString();
}

} // namespace

ParameterLoad LoadParameterFile()
{
    ParameterLoad load;
    QStringList &entries = Parameters();
    for (QString &e : entries)
        e.clear();
    LockDatabase();
    s_leaveFile = false;
    const QString file = ParameterFilePath();
    // Read without waiting and never through a link: a pipe or a folder at
    // the name is named to the user and left as it stands.
    const platform::OwnFileRead read = platform::readOwnFile(file, kParameterFileLimit);
    QByteArray bytes;
    QString text;
    if (read.exists) {
        load.size = read.size;
        if (read.tooLarge) {
            load.tooLarge = true;
        } else if (read.ok) {
            bytes = read.data;
            QStringDecoder decoder("GB18030");
            text = decoder.decode(bytes);
            // Every entry is written between quotes: an odd count means a
            // file cut inside a field.
            load.damaged = decoder.hasError() || bytes.contains('\0') || bytes.count('"') % 2 != 0;
        } else if (!platform::irregularFileKind(file).isEmpty()) {
            load.notRegular = read.error;
        } else {
            load.damaged = true;
        }
        if (read.ok) {
            const QStringList fields = ParseParameterText(text, kParameterCount);
            for (int i = 0; i < fields.size(); ++i)
                entries[i] = fields.at(i);
            // A file that ends before its book entry, or holds no path there,
            // has lost the book; a whole file with that entry empty names none.
            const QString &book = entries[kDatabasePathEntry];
            if (fields.size() <= kDatabasePathEntry || (!book.isEmpty() && !IsPlausiblePath(book)))
                load.damaged = true;
        }
    }
    const bool notOurs = load.tooLarge || !load.notRegular.isEmpty();
    if (notOurs) {
        // Not ours: it stays exactly as it is, and this run writes none.
        s_leaveFile = true;
    }
    if (load.damaged) {
        // Keep the damaged file for the user, and every book it still names.
        load.keptCopy = read.ok ? KeepDamagedCopy(file, bytes) : QString();
        QStringList books;
        for (int i = 0; i < kRecentCount; ++i)
            if (IsPlausiblePath(entries[kFirstRecentEntry + i]))
                books << QDir::cleanPath(entries[kFirstRecentEntry + i]);
        for (const QString &b : BooksInText(text))
            if (!books.contains(b))
                books << b;
        books = books.mid(0, kRecentCount);
        for (int i = 0; i < kRecentCount; ++i)
            entries[kFirstRecentEntry + i] = books.value(i);
        // A book path that was read stays the book, there or not: the start
        // asks about a missing one. One that was lost stays empty; no other
        // book takes its place unasked.
        if (!IsPlausiblePath(entries[kDatabasePathEntry]))
            entries[kDatabasePathEntry].clear();
        for (QString &e : entries)
            if (!IsReadableEntry(e))
                e.clear();
    }
    if (read.exists && !notOurs && !QFileInfo(entries[kDatabasePathEntry]).isFile()) {
        // The start asks for the book; it may offer one the settings still name.
        for (const QString &b : RecentDatabases())
            if (QFileInfo(b).isFile()) {
                load.offeredBook = b;
                break;
            }
    }
    // Only a first start (no settings file at all) takes the default book,
    // and may make it; a settings file not read (too large, not a file)
    // takes it too, but never makes it.
    s_defaultBook = !read.exists;
    if (entries[kDatabasePathEntry].isEmpty() && (!read.exists || notOurs))
        entries[kDatabasePathEntry] = DefaultDatabasePath();
    if (load.damaged) {
        // Mended at once, so the damage is told at this start only; without
        // a copy kept, the damaged file is all the user has and stays.
        if (load.keptCopy.isEmpty())
            s_leaveFile = true;
        else
            SaveParameterFile();
    }
    return load;
}

namespace {
// Only what is so: a book is named as open when it is there to open (the
// start asks about one that is not).
QString OpenBookLine()
{
    const QString book = Parameter(kDatabasePathEntry);
    return QFileInfo(book).isFile() ? QStringLiteral("\n现在打开的账本：") + book : QString();
}
} // namespace

QString DamagedParameterMessage(const ParameterLoad &load)
{
    QString text = QStringLiteral("设置文件Parameter.dat已损坏，部分设置无法读出。");
    if (!load.keptCopy.isEmpty())
        text += QStringLiteral("\n原文件已另存为：") + load.keptCopy;
    else
        text += QStringLiteral("\n无法另存原文件，本次运行不改写该文件，设置不会保存。");
    if (Parameter(kDatabasePathEntry).isEmpty())
        text += QStringLiteral("\n设置文件中账本文件的位置已无法读出。");
    text += OpenBookLine();
    const QStringList books = RecentDatabases();
    if (!books.isEmpty())
        text += QStringLiteral("\n保留的账本：\n") + books.join(QLatin1Char('\n'));
    return text;
}

QString TooLargeParameterMessage(const ParameterLoad &load)
{
    return QStringLiteral("设置文件Parameter.dat有%1 MB，远大于本程序的设置文件，没有读取。\n"
                          "该文件保持原样，本次运行的设置不会保存。\n文件位置：%2")
               .arg(double(load.size) / (1 << 20), 0, 'f', 1)
               .arg(ParameterFilePath())
        + OpenBookLine();
}

QString NotRegularParameterMessage(const ParameterLoad &load)
{
    return QStringLiteral("设置文件Parameter.dat没有读取：%1\n该文件保持原样，本次运行的设置不会保存。").arg(load.notRegular)
        + OpenBookLine();
}

QString ParameterLoadMessage(const ParameterLoad &load)
{
    if (!load.notRegular.isEmpty())
        return NotRegularParameterMessage(load);
    if (load.tooLarge)
        return TooLargeParameterMessage(load);
    if (load.damaged)
        return DamagedParameterMessage(load);
    return QString();
}

bool SaveParameterFile()
{
    if (s_leaveFile)
        return false;
    // GB18030 writes every GBK character with GBK's bytes and still holds
    // the rare character GBK lacks, so no path is garbled on the way.
    QStringEncoder encoder("GB18030");
    const QByteArray bytes = encoder.encode(ParameterText(Parameters()));
    return platform::writeOwnFile(ParameterFilePath(), bytes);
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
