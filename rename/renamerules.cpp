/*
 * Turns one path into its new path by applying the rules text line by line, where each line is
 * word;argument;option. A date rule replaces the base name with a file date written by
 * FormatDatePattern and a two-digit count from DateCounters. An insert rule adds text before,
 * after or inside the base. SplitPath sets the folder, a leading hidden dot and the extension
 * aside so that rules touch only the base, and TranOneName joins the parts back together.
 * DateRuleLine and InsertRuleLine build the lines that the window appends.
 */
#include "rename/renamerules.h"

#include "common/dbaccess.h"
#include "common/helpers.h"
#include "common/numbertext.h"
#include "platform/clock.h"

#include <QLocale>

#include <limits>

namespace mosvel::rename {

namespace {

// The date that stands for "no date at all".
const QDate kZeroDate(1899, 12, 30);

// Values outside the 16-bit range after rounding become -1 instead of a kind of their own.
int toInt16(double v)
{
    const double r = roundHalfEven(v);
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        return -1; // no date kind of its own: dates by today
    return int(r);
}

} // namespace

int DateCounters::count(const QDate &day)
{
    for (Entry &e : m_entries) {
        if (e.day == day) {
            // The count stops at 32767: the 32768th file of a day gets 32767 again.
            if (e.count < 32767)
                ++e.count;
            return e.count;
        }
    }
    m_entries.append({day, 1});
    return 1;
}

QString FormatDatePattern(const QDate &date, const QString &pattern)
{
    // An empty pattern falls back to year-month-day without padding.
    if (pattern.isEmpty())
        return date.toString(QStringLiteral("yyyy-M-d"));
    const QLocale zh(QLocale::Chinese, QLocale::China);
    QString out;
    int i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i).toLower();
        int run = 1;
        // Equal letters are taken as one run, in any case: "YYYYMMDD" is read as yyyy, mm and dd,
        // giving an eight-digit date padded with zeros.
        while (i + run < pattern.size() && pattern.at(i + run).toLower() == c)
            ++run;
        if (c == QLatin1Char('y')) {
            // One y writes the day of the year, two write the last two year digits, and three or
            // more write the four-digit year.
            if (run >= 3)
                out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            else if (run == 2)
                out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
            else
                out += QString::number(date.dayOfYear());
        } else if (c == QLatin1Char('m')) {
            if (run >= 4)
                out += zh.monthName(date.month(), QLocale::LongFormat);
            else if (run == 3)
                out += zh.monthName(date.month(), QLocale::ShortFormat);
            else if (run == 2)
                out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            else
                out += QString::number(date.month());
        } else if (c == QLatin1Char('d')) {
            if (run >= 4)
                out += zh.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += zh.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 2)
                out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            else
                out += QString::number(date.day());
        } else {
            // Any other run is copied as it stands, e.g. the "-" in yyyy-mm-dd.
            out += pattern.mid(i, run);
        }
        i += run;
    }
    return out;
}

PathParts SplitPath(const QString &path)
{
    PathParts p;
    QString name = path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        p.folder = path.left(slash);
        name = path.mid(slash + 1);
    }
    // A name that is just "." is not hidden; for ".profile" the dot is set aside, and with no
    // other dot the base is "profile" with no extension.
    if (name.size() > 1 && name.startsWith(QLatin1Char('.'))) {
        p.hiddenDot = true;
        name.remove(0, 1);
    }
    // The last dot splits the name: "a.tar.gz" gives base "a.tar" and extension "gz".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        p.hasDot = true;
        p.base = name.left(dot);
        p.extension = name.mid(dot + 1);
    } else {
        p.base = name;
    }
    return p;
}

QString TranOneName(const QString &path, const QString &rules, DateCounters &counters)
{
    if (rules.isEmpty())
        return path;
    PathParts p = SplitPath(path);
    // Until a date rule finds a date, the zero date is used, so a file whose date cannot be read
    // is named by it.
    QDate lastDate = kZeroDate;
    const QStringList lines = rules.split(kRuleLineEnd);
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(';'));
        // Lines without exactly three parts are ignored, so an argument that holds ';' drops its
        // whole rule.
        if (parts.size() != 3)
            continue;
        const QString &word = parts.at(0);
        const QString &argument = parts.at(1);
        const QString &option = parts.at(2);
        if (word == kDateRuleWord) {
            // A file that can no longer be read keeps the date of the
            // previous date rule of this path.
            bool found = false;
            const QDate day = GetFileDate(path, toInt16(LeadingValue(option)), &found);
            if (found && day.isValid())
                lastDate = day;
            const int n = counters.count(lastDate);
            // The date rule replaces the whole base with the pattern's text and the day's count in
            // two digits, e.g. 01 for the first file of a day and 02 for the next.
            p.base = FormatDatePattern(lastDate, argument) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        } else if (word == kInsertRuleWord) {
            if (option == QStringLiteral("头")) {
                p.base = argument + p.base;
            } else if (option == QStringLiteral("尾")) {
                p.base = p.base + argument;
            } else {
                // Any other position is read as a number. A negative number skips the rule, and
                // one at or past the end appends; position 2 in base "abcd" gives "ab", the text,
                // then "cd".
                const double n = roundHalfEven(LeadingValue(option));
                if (n < 0)
                    continue;
                const int at = n >= p.base.size() ? int(p.base.size()) : int(n);
                p.base.insert(at, argument);
            }
        }
    }
    const QString name = (p.hiddenDot ? QStringLiteral(".") : QString()) + p.base;
    // A bare name without any slash stays without a folder; any other path gets its folder and
    // "/", so "/x", whose folder is empty, keeps its leading slash.
    QString result = p.folder.isEmpty() && !path.startsWith(QLatin1Char('/')) && path.indexOf(QLatin1Char('/')) < 0
                         ? name
                         : p.folder + QLatin1Char('/') + name;
    // A name without an extension stays without one: no bare trailing ".".
    if (p.hasDot)
        result += QLatin1Char('.') + p.extension;
    return result;
}

QString DateRuleLine(const QString &pattern, const QString &kindDigit, bool numbered)
{
    // The option is the kind digit, followed by 自动编号 when numbering is checked.
    return kDateRuleWord + QLatin1Char(';') + pattern + QLatin1Char(';') + kindDigit
           + (numbered ? QStringLiteral("自动编号") : QString()) + kRuleLineEnd;
}

QString InsertRuleLine(const QString &text, const QString &position)
{
    return kInsertRuleWord + QLatin1Char(';') + text + QLatin1Char(';') + position + kRuleLineEnd;
}

} // namespace mosvel::rename
