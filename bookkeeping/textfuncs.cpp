#include "textfuncs.h"

#include "common/helpers.h"

#include <QRegularExpression>
#include <QStringEncoder>

#include <cmath>
#include <limits>

namespace finance {

QString LeftText(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    return text.left(count);
}

double RoundToOneDigit(double x)
{
    if (x == 0)
        return 0;
    if (x >= 1) {
        int i = 1;
        for (;;) {
            x /= 10;
            if (x < 1)
                break;
            if (++i > 20)
                break;
        }
        const double n = mosvel::roundHalfEven(x * 10);
        return n * std::pow(10.0, i - 1);
    }
    int i = 1;
    for (;;) {
        x *= 10;
        if (x >= 1)
            break;
        if (++i > 20)
            break;
    }
    const double n = mosvel::roundHalfEven(x);
    return n / std::pow(10.0, i);
}

QString ScrambleText(const QString &text)
{
    // Each UTF-16 unit is flipped on its lowest bit. Within ASCII this is the
    // code-page rule; for wider characters it stays its own inverse and never
    // crosses into the surrogate range (0xD800..0xDFFF is closed under it).
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        out.append(QChar(char16_t((u & 1) ? u + 1 : u - 1)));
    }
    return out;
}

QDate MonthFirstDay(const QDate &d)
{
    return QDate(d.year(), d.month(), 1);
}

QDate MonthLastDay(const QDate &d)
{
    const QDate later = MonthFirstDay(d).addDays(40);
    return QDate(later.year(), later.month(), 1).addDays(-1);
}

namespace {

// The number at the start of a text, as far as it reads as one.
double LeadingValue(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return 0;
    return m.captured(0).trimmed().toDouble();
}

QString StripMoneySigns(QString s)
{
    s.remove(QLatin1Char(','));
    s.remove(QLatin1Char('$'));
    s.remove(QStringLiteral("￥"));
    return s;
}

} // namespace

QString DecimalText(const QVariant &value, int decimals)
{
    double v = 0;
    if (value.typeId() == QMetaType::QString)
        v = LeadingValue(StripMoneySigns(value.toString()));
    else
        v = value.toDouble();
    const double scale = std::pow(10.0, decimals);
    double scaled = mosvel::roundHalfEven(v * scale);
    scaled = qBound(double(std::numeric_limits<qint32>::min()), scaled, double(std::numeric_limits<qint32>::max()));
    const qint64 n = qint64(scaled);
    // Written from the integer so no binary fraction shows up in the text.
    const bool negative = n < 0;
    const qint64 a = negative ? -n : n;
    const qint64 p = qint64(scale);
    QString intPart = QString::number(a / p);
    QString frac = decimals > 0 ? QStringLiteral("%1").arg(a % p, decimals, 10, QLatin1Char('0')) : QString();
    if (intPart == QLatin1String("0"))
        intPart.clear(); // the engine's number form has no zero before the point
    QString text = (negative ? QStringLiteral("-") : QString()) + intPart + QLatin1Char('.') + frac;
    if (text.startsWith(QLatin1Char('.')))
        text.prepend(QLatin1Char('0'));
    return text;
}

QString MoneyText(const QVariant &value)
{
    return DecimalText(value, 2);
}

QString GroupThousands(const QString &text)
{
    int end = text.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = text.size();
    int start = 0;
    while (start < end && !text.at(start).isDigit())
        ++start;
    QString out = text;
    for (int pos = end - 3; pos > start; pos -= 3)
        out.insert(pos, QLatin1Char(','));
    return out;
}

QString CentsText(qint64 cents)
{
    const bool negative = cents < 0;
    // Magnitude as unsigned so the smallest value does not overflow.
    const quint64 a = negative ? quint64(0) - quint64(cents) : quint64(cents);
    // Written from the right, digit by digit: a book's list shows a hundred
    // thousand of these. A whole part of 0 is left out ("-.50"), except
    // that a text may not start with the point ("0.50").
    char16_t buf[32];
    int at = 32;
    buf[--at] = char16_t(u'0' + a % 10);
    buf[--at] = char16_t(u'0' + (a / 10) % 10);
    buf[--at] = u'.';
    for (quint64 whole = a / 100; whole != 0; whole /= 10)
        buf[--at] = char16_t(u'0' + whole % 10);
    if (negative)
        buf[--at] = u'-';
    else if (a < 100)
        buf[--at] = u'0';
    return QString(reinterpret_cast<const QChar *>(buf + at), 32 - at);
}

QString CentsMoneyLabel(qint64 cents)
{
    return QStringLiteral("￥") + GroupThousands(CentsText(cents));
}

namespace {
enum class CentsRead { Done, NotANumber, PartOfACent };

CentsRead ReadCents(const QString &input, qint64 *out)
{
    // A comma is read only where it groups thousands ("1,234.50"); anywhere
    // else it is a typo (a decimal comma, "12,5"), never silently dropped.
    static const QRegularExpression re(QStringLiteral("^([-+]?)(\\d{1,3}(?:,\\d{3})+|\\d*)(?:\\.(\\d*))?$"));
    QString s = input;
    s.remove(QLatin1Char('$'));
    s.remove(QStringLiteral("￥"));
    s = s.trimmed();
    const auto m = re.match(s);
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return CentsRead::NotANumber;
    const QString whole = m.captured(2).remove(QLatin1Char(','));
    const QString frac = m.captured(3);
    if (whole.size() > 15)
        return CentsRead::NotANumber;
    // The book keeps whole cents: a part of a cent would be rounded away.
    for (int i = 2; i < frac.size(); ++i)
        if (frac.at(i) != QLatin1Char('0'))
            return CentsRead::PartOfACent;
    const qint64 cents = whole.toLongLong() * 100 + (frac + QStringLiteral("00")).left(2).toLongLong();
    *out = m.captured(1) == QLatin1String("-") ? -cents : cents;
    return CentsRead::Done;
}
} // namespace

qint64 ParseCents(const QString &input, bool *ok)
{
    qint64 cents = 0;
    const bool read = ReadCents(input, &cents) == CentsRead::Done;
    if (ok)
        *ok = read;
    return read ? cents : 0;
}

QString AmountProblem(const QString &text)
{
    qint64 cents = 0;
    switch (ReadCents(text, &cents)) {
    case CentsRead::Done: return QString();
    case CentsRead::PartOfACent: return QStringLiteral("超过两位小数");
    case CentsRead::NotANumber: break;
    }
    return QStringLiteral("不是数字");
}

} // namespace finance
