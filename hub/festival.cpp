/*
 * Finds the festival names of a date by turning its lunar month-day text and its Gregorian date
 * into four-character "MMDD" keys and matching each key against one of two fixed lists of rows.
 * The lunar key comes from LunarMonthDayText and the positions of its month and day names among
 * LunarMonthName and LunarDayName. The Gregorian key is the last four characters of
 * GregorianDayKey. Both row lists are built once, as function statics, and returned by reference.
 */
#include "festival.h"
#include "lunar.h"

namespace mosvel::hub {

const QStringList &LunarFestivalRows()
{
    static const QStringList rows = {
        QStringLiteral("0101春节"),   QStringLiteral("0115元宵节"),     QStringLiteral("0505端午节"),
        QStringLiteral("0707七夕情人节"), QStringLiteral("0715中元节"), QStringLiteral("0815中秋节"),
        QStringLiteral("0909重阳节"), QStringLiteral("1208腊八节"),     QStringLiteral("1224小年"),
    };
    return rows;
}

const QStringList &GregorianFestivalRows()
{
    static const QStringList rows = {
        QStringLiteral("0101元旦"),     QStringLiteral("0214情人节"),     QStringLiteral("0308妇女节"),
        QStringLiteral("0312植树节"),   QStringLiteral("0315消费者权益日"), QStringLiteral("0401 愚人节"),
        QStringLiteral("0501劳动节"),   QStringLiteral("0504青年节"),     QStringLiteral("0512护士节"),
        QStringLiteral("0601儿童节"),   QStringLiteral("0701建党节 香港回归纪念"),
        QStringLiteral("0801 建军节"),  QStringLiteral("0808父亲节"),     QStringLiteral("0910教师节"),
        QStringLiteral("1001国庆节"),   QStringLiteral("1006老人节"),     QStringLiteral("1024联合国日"),
        QStringLiteral("1220澳门回归纪念"), QStringLiteral("1225圣诞节"),
    };
    return rows;
}

namespace {

// Rows are compared only on their first four characters, and the first match wins. The rest of the
// row, including any leading space, is returned as it stands. A key that is not four characters
// long, such as the empty key LunarDayKey gives on failure, matches nothing.
QString festivalOf(const QStringList &rows, const QString &key)
{
    if (key.size() != 4)
        return QString();
    for (const QString &row : rows)
        if (row.left(4) == key)
            return row.mid(4);
    return QString();
}

// Linear search over name(0) to name(last), both included, giving the first equal index.
int indexOfName(QString (*name)(int), int last, const QString &text)
{
    for (int i = 0; i <= last; ++i)
        if (name(i) == text)
            return i;
    return -1;
}

} // namespace

QString GregorianDayKey(const QDate &date)
{
    // The year is not padded; month and day are zero-padded to two digits, so 2020-10-01 gives
    // "2020" + "1001".
    return QString::number(date.year()) + QStringLiteral("%1%2").arg(date.month(), 2, 10, QChar('0')).arg(
               date.day(), 2, 10, QChar('0'));
}

QString LunarDayKey(const QString &text)
{
    // The month part is the text before the first 月 and the day part is everything after it.
    const int p = text.indexOf(QStringLiteral("月"));
    if (p < 0)
        return QString();
    // The index found is the number written, so month index 8 and day index 15 give "0815".
    const int month = indexOfName(&LunarMonthName, 12, text.left(p));
    const int day = indexOfName(&LunarDayName, 30, text.mid(p + 1));
    if (month < 0 || day < 0)
        return QString();
    return QStringLiteral("%1%2").arg(month, 2, 10, QChar('0')).arg(day, 2, 10, QChar('0'));
}

QString FestivalText(const QDate &date)
{
    // The Gregorian name is appended with no separator; either part may be empty.
    QString result = festivalOf(LunarFestivalRows(), LunarDayKey(LunarMonthDayText(date)));
    result += festivalOf(GregorianFestivalRows(), GregorianDayKey(date).right(4));
    return result;
}

} // namespace mosvel::hub
