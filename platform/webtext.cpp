#include "platform/webfetch.h"

#include <QList>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>

#include <arpa/inet.h>

namespace platform {

namespace {

QByteArray charsetParameter(const QByteArray &contentType)
{
    static const QRegularExpression re(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:\\-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(contentType));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

QByteArray metaCharset(const QByteArray &body)
{
    // <meta charset="x"> and <meta http-equiv="Content-Type" content="...; charset=x">
    // both carry "charset=" inside a meta tag.
    static const QRegularExpression re(
        QStringLiteral("<meta[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(body.left(4096)));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

bool isGbFamily(const QByteArray &cs)
{
    static const QList<QByteArray> names = {"gb2312", "gbk", "gb18030", "x-gbk", "gb_2312-80",
                                            "cp936", "ms936", "windows-936", "euc-cn", "x-gb2312",
                                            "csgb2312", "chinese"};
    return names.contains(cs);
}

bool validUtf8(const QByteArray &bytes)
{
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)d.decode(bytes).operator QString();
    return !d.hasError();
}

// The media type of a Content-Type header, lower case, without parameters.
QByteArray mediaType(const QByteArray &contentType)
{
    const int semicolon = contentType.indexOf(';');
    return (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed().toLower();
}
} // namespace

bool isWebPage(const QByteArray &body, const QByteArray &contentTypeHeader)
{
    if (body.isEmpty())
        return false;
    const QByteArray type = mediaType(contentTypeHeader);
    if (!type.isEmpty())
        return type == "text/html" || type == "application/xhtml+xml";
    // No stated type: text is taken (the page markers decide), bytes that are
    // no text (an image, an archive) are not.
    return QMimeDatabase().mimeTypeForData(body).inherits(QStringLiteral("text/plain"));
}

QByteArray declaredCharset(const QByteArray &body, const QByteArray &contentTypeHeader)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return "utf-8";
    if (body.startsWith("\xFF\xFE"))
        return "utf-16le";
    if (body.startsWith("\xFE\xFF"))
        return "utf-16be";
    QByteArray cs = charsetParameter(contentTypeHeader);
    if (cs.isEmpty())
        cs = metaCharset(body);
    return cs;
}

QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader, QByteArray *charsetUsed)
{
    QByteArray cs = declaredCharset(body, contentTypeHeader);
    if (isGbFamily(cs))
        cs = "gb18030";
    QString text;
    QStringDecoder decoder;
    if (!cs.isEmpty())
        decoder = QStringDecoder(cs.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid())
        text = decoder.decode(body);
    // No charset, an unknown one, or bytes that are not in the declared one
    // (a Chinese site that says utf-8 and sends GBK): read the bytes as they
    // are, UTF-8 when they are valid UTF-8, else GB18030.
    if (!decoder.isValid() || decoder.hasError()) {
        cs = validUtf8(body) ? QByteArray("utf-8") : QByteArray("gb18030");
        decoder = QStringDecoder(cs.constData(), QStringDecoder::Flag::Stateless);
        text = decoder.decode(body);
    }
    if (charsetUsed)
        *charsetUsed = cs;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray address = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, address.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.constData(), &v6) != 1)
        return false;
    return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
}

} // namespace platform
