#include "common/numbertext.h"

#include <cmath>

namespace mosvel {

namespace {

// What is left of the text once the ignored characters are gone.
QString withoutBlanks(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s.append(c);
    }
    return s;
}

double radixValue(const QString &s, int start, int radix)
{
    // Hexadecimal and octal texts are whole numbers of at most 32 bits, read
    // as signed (so "&HFFFF" is -1 when it fits 16 bits, as it always was).
    quint64 v = 0;
    int digits = 0;
    for (int i = start; i < s.size(); ++i) {
        const int d = s.at(i).isDigit() ? s.at(i).digitValue()
                      : (radix == 16 && s.at(i).toUpper() >= QLatin1Char('A') && s.at(i).toUpper() <= QLatin1Char('F'))
                          ? s.at(i).toUpper().unicode() - 'A' + 10
                          : -1;
        if (d < 0 || d >= radix)
            break;
        v = v * radix + quint64(d);
        // A value over 32 bits, or more than 22 digits (leading zeros count), gives 0 rather than
        // a wrapped value.
        if (++digits > 22 || v > 0xFFFFFFFFull)
            return 0;
    }
    // 0x8000 reads as -32768 and 0x10000 as 65536, while 0xFFFFFFFF reads as -1.
    if (v <= 0xFFFF)
        return double(qint16(quint16(v)));
    return double(qint32(quint32(v)));
}

} // namespace

double LeadingValue(const QString &text)
{
    const QString s = withoutBlanks(text);
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar p = s.at(1).toUpper();
        if (p == QLatin1Char('H'))
            return radixValue(s, 2, 16);
        if (p == QLatin1Char('O'))
            return radixValue(s, 2, 8);
        if (p.isDigit())
            return radixValue(s, 1, 8);
        // "&" followed by any other character reads as 0 and is never taken as a decimal number.
        return 0;
    }
    int i = 0;
    QString number;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        number.append(s.at(i++));
    int mantissaDigits = 0;
    // The check for codes below 128 keeps only ASCII digits, so digits of other scripts stop the
    // reading.
    while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        number.append(s.at(i++));
        ++mantissaDigits;
    }
    if (i < s.size() && s.at(i) == QLatin1Char('.')) {
        number.append(s.at(i++));
        while (i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128) {
            number.append(s.at(i++));
            ++mantissaDigits;
        }
    }
    // A sign or point with no digits ("-", ".", "+.") reads as 0.
    if (mantissaDigits == 0)
        return 0;
    if (i < s.size() && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        QString exponent = QStringLiteral("e");
        int j = i + 1;
        if (j < s.size() && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exponent.append(s.at(j++));
        int expDigits = 0;
        while (j < s.size() && s.at(j).isDigit() && s.at(j).unicode() < 128) {
            exponent.append(s.at(j++));
            ++expDigits;
        }
        if (expDigits > 0)
            number.append(exponent);
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    // An overflow such as "1E999" gives 0, not infinity.
    return ok && std::isfinite(v) ? v : 0;
}

QString NumberText(double value, int significantDigits)
{
    if (!std::isfinite(value))
        return QString();
    // Rounding goes through text: 123.456 with 4 digits becomes "123.5", which reads back as
    // 123.5. A count of 0 or less, or of 15 or more, leaves the value as it is.
    if (significantDigits > 0 && significantDigits < 15)
        value = QString::number(value, 'g', significantDigits).toDouble();
    // -0 compares equal to 0, so it is written as "0" too.
    if (value == 0)
        return QStringLiteral("0");
    QString t = QString::number(value, 'g', 15);
    const int e = t.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1e+15" is written "1E+15", with at least two exponent digits.
        QString mantissa = t.left(e);
        QString sign = t.mid(e + 1, 1);
        QString digits = t.mid(e + 2);
        // The exponent is trimmed only down to two digits: "e+015" becomes "+15", and "e-07" keeps
        // "07".
        while (digits.size() > 2 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        if (digits.size() < 2)
            digits.prepend(QLatin1Char('0'));
        t = mantissa + QLatin1Char('E') + sign + digits;
    }
    return t;
}

} // namespace mosvel
