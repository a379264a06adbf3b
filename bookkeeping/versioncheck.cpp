#include "versioncheck.h"

#include "common/helpers.h"
#include "common/messages.h"
#include "platform/pagedepth.h"
#include "platform/registry.h"
#include "platform/webfetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWidget>

namespace finance {

double VersionNumber(const QString &text)
{
    QString kept;
    for (QChar c : text)
        if (c.isDigit() || c == QLatin1Char('.'))
            kept += c;
    // Read as far as it reads as a number: 1.6.1 is 1.6.
    static const QRegularExpression re(QStringLiteral("^\\d*\\.?\\d*"));
    return re.match(kept).captured(0).toDouble();
}

QString PageVersionText(const QString &pageText)
{
    if (pageText.contains(QStringLiteral("无法找到该页")) || pageText.contains(QStringLiteral("无法显示网页")))
        return QString();
    const int at = pageText.indexOf(QStringLiteral("软件版本："));
    if (at < 0)
        return QString();
    const QString rest = pageText.mid(at + 5);
    const int end = rest.indexOf(QStringLiteral("软件售价："));
    if (end <= 0)
        return QString();
    QString version;
    for (QChar c : rest.left(end))
        if (c.isDigit() || c == QLatin1Char('.'))
            version += c;
    return version;
}

QUrl ProductPageUrl(int productNumber)
{
    const QString page = platform::suiteSetting(QStringLiteral("Finance/VersionPage"), QString()).toString().trimmed();
    if (page.isEmpty())
        return QUrl();
    const QUrl url(page + QString::number(productNumber));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

VersionCheck::VersionCheck(QObject *parent)
    : QObject(parent)
{
}

void VersionCheck::CheckNewVersion(QWidget *window, int productNumber)
{
    if (!m_state.isEmpty())
        return;
    m_state = QStringLiteral("0");
    const QUrl url = ProductPageUrl(productNumber);
    if (url.isEmpty()) {
        emit finished();
        return;
    }
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(15000);
    platform::prepareCappedRequest(request);
    QNetworkReply *reply = m_net->get(request);
    QPointer<QWidget> owner(window);
    // The page is read as it comes, up to the size cap; a longer answer is
    // cut off there and the check gives up.
    platform::readCapped(reply, platform::kPageSizeCap, [this, owner, url](QNetworkReply *reply, const QByteArray &body,
                                                                           bool tooLarge) {
        if (tooLarge || reply->error() != QNetworkReply::NoError) {
            emit finished();
            return;
        }
        // Decoded as every page of the suite: the charset of the header, a
        // byte-order mark or the page's own <meta>.
        const QString html = platform::decodePage(body, reply->rawHeader("Content-Type"));
        // A page nested deeper, or holding more, than any real one would
        // hold the window for minutes in the HTML reader: it holds no version.
        if (platform::pageBeyondLimits(html)) {
            emit finished();
            return;
        }
        // Only the page's text is read; no script of it runs.
        const QString text = QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
        const QString pageVersion = PageVersionText(text);
        const double theirs = VersionNumber(pageVersion);
        const double ours = owner ? VersionNumber(owner->windowTitle()) : 0;
        if (theirs == 0 || ours == 0) {
            emit finished();
            return;
        }
        m_state = pageVersion;
        if (theirs != ours) {
            const QString question = QStringLiteral("本软件已升级，最新版本号为：") + pageVersion + QStringLiteral("\n\n现在就从")
                + url.host() + QStringLiteral("网站下载最新版软件？");
            if (mosvel::MsgBox(question, mosvel::MsgButtons::YesNo, mosvel::MsgIcon::Question) == mosvel::MsgResult::Yes)
                mosvel::OpenUrl(url.toString());
        }
        emit finished();
    });
}

} // namespace finance
