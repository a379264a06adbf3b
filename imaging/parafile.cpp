#include "imaging/parafile.h"

#include "common/dib.h"
#include "platform/files.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace imaging {

namespace {

// A real Para.txt holds 153 short values; anything far larger is not ours.
constexpr qint64 kParaFileLimit = qint64(1) << 20;
// Escaped values start with this control character, which no text box can
// hold; inside them it doubles itself and stands before '+' for a '*'.
const QChar kEscape(0x01);
const QString kSeparator = QStringLiteral("**");

QString escapeValue(const QString &v)
{
    if (!v.contains(QLatin1Char('*')) && !v.startsWith(kEscape))
        return v;
    QString out(kEscape);
    for (QChar c : v) {
        if (c == kEscape)
            out += QString(2, kEscape);
        else if (c == QLatin1Char('*'))
            out += kEscape + QLatin1Char('+');
        else
            out += c;
    }
    return out;
}

QString unescapeValue(const QString &v)
{
    if (!v.startsWith(kEscape))
        return v;
    QString out;
    for (int i = 1; i < v.size(); ++i) {
        if (v.at(i) == kEscape && i + 1 < v.size()) {
            ++i;
            out += v.at(i) == QLatin1Char('+') ? QChar(QLatin1Char('*')) : kEscape;
        } else {
            out += v.at(i);
        }
    }
    return out;
}
} // namespace

QString EncodeParaValues(const QStringList &values)
{
    QString text;
    for (int i = 0; i < kParaValueCount; ++i)
        text += escapeValue(values.value(i)) + kSeparator;
    return text;
}

bool DecodeParaValues(const QString &text, QStringList *values)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(kSeparator);
    if (parts.size() - 1 < kParaValueCount)
        return false;
    values->clear();
    for (int i = 0; i < kParaValueCount; ++i)
        values->append(unescapeValue(parts.at(i)));
    return true;
}

bool ReadParaFile(const QString &path, QString *text)
{
    // The program's own file: never read through a link or waited on.
    const platform::OwnFileRead read = platform::readOwnFile(path, kParaFileLimit);
    if (!read.ok)
        return false;
    const QByteArray &bytes = read.data;
    if (bytes.isEmpty())
        return false;
    // GB18030 reads every GBK byte sequence the same and more besides.
    QStringDecoder decode("GB18030");
    *text = decode(bytes);
    return true;
}

bool WriteParaFile(const QString &path, const QString &text)
{
    // GB18030 writes GBK's bytes for every GBK character and keeps the rest.
    QStringEncoder encode("GB18030");
    const QByteArray bytes = encode(text);
    return WriteFileAtomically(path, bytes);
}

} // namespace imaging
