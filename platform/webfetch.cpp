#include "platform/webfetch.h"

#include "platform/clock.h"
#include "platform/lazylibrary.h"
#include "platform/webaccess.h"

#include <QCoreApplication>

namespace platform {

namespace {

// The network side, from the web module at the first use once the
// application exists (null when the module cannot be loaded, which is said
// once).
WebAccess *webAccess()
{
    if (!QCoreApplication::instance())
        return nullptr;
    static WebAccess *const access = [] {
        using Entry = WebAccess *(*)();
        auto entry = reinterpret_cast<Entry>(ProgramModuleFunction(QStringLiteral(MOSVEL_WEB_MODULE), kWebAccessEntry));
        if (!entry)
            qWarning("platform: the web module %s cannot be loaded", MOSVEL_WEB_MODULE);
        return entry ? entry() : nullptr;
    }();
    return access;
}

} // namespace

PageReply fetchPage(const PageRequest &request)
{
    if (WebAccess *access = webAccess())
        return access->fetchPage(request);
    PageReply none;
    none.finalUrl = request.url;
    none.errorText = QStringLiteral("the web module %1 cannot be loaded").arg(QStringLiteral(MOSVEL_WEB_MODULE));
    return none;
}

bool checkReachable(const QUrl &url, int timeoutMs)
{
    WebAccess *access = webAccess();
    return access && access->checkReachable(url, timeoutMs);
}

QObject *readFromHost(const QString &host, quint16 port, QObject *parent,
                      std::function<void(const QByteArray &)> received, std::function<void(bool)> ended)
{
    WebAccess *access = webAccess();
    return access ? access->readFromHost(host, port, parent, std::move(received), std::move(ended)) : nullptr;
}

QString HttpGetOnce(const QString &url, QString &page, const QString &endMarker, int timeoutSecs,
                    const bool *exitFlag)
{
    QString unique = url;
    unique += url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    unique += QStringLiteral("Time=") + now().time().toString(QStringLiteral("HH:mm:ss"));

    PageRequest req;
    req.url = QUrl(unique, QUrl::TolerantMode);
    req.timeoutMs = qMax(timeoutSecs, 0) * 1000;
    req.cancel = exitFlag;
    req.headers.append(qMakePair(QByteArray("CONTENT-TYPE"), QByteArray("text/xml")));
    const PageReply r = fetchPage(req);
    if (r.outcome != PageReply::Complete || !r.page)
        return kFetchFailed;
    page = r.text;
    if (!page.contains(endMarker))
        return kFetchFailed;
    page.replace(QStringLiteral("<+>"), QStringLiteral("\r\n"));
    return QString();
}

QString FetchWebPage(const QString &url, QString &page, const QString &endMarker, int timeoutSecs,
                     int attempts, const bool *exitFlag)
{
    QString status = kFetchFailed;
    for (int i = 0; i < qMax(attempts, 1); ++i) {
        status = HttpGetOnce(url, page, endMarker, timeoutSecs, exitFlag);
        if (status.isEmpty() || (exitFlag && *exitFlag))
            break;
    }
    return status;
}


} // namespace platform
