/*
 * Loads the network side from the web module on first use and passes page fetches, reachability
 * checks and host reads to it; when the module cannot be loaded, fetches come back Unavailable
 * with the stored reason and the other calls give false or null. HttpGetOnce stamps each URL with
 * the time, accepts a page only if it holds the end marker, and FetchWebPage repeats it until
 * success or the exit flag.
 */
#include "platform/webfetch.h"

#include "platform/clock.h"
#include "platform/lazylibrary.h"
#include "platform/webaccess.h"

#include <QCoreApplication>

namespace platform {

namespace {

// Why the web module could not be loaded, naming its file; "" while it
// loaded (or before it was looked for).
QString &webModuleFailure()
{
    static QString failure;
    return failure;
}

// The network side, from the web module at the first use once the
// application exists (null when the module cannot be loaded, which is said
// once in the log and to the user by every look-up that needed it).
WebAccess *webAccess()
{
    // Returning before the static below is set means a call made after the application exists
    // still looks for the module.
    if (!QCoreApplication::instance())
        return nullptr;
    // Runs once per process, so a failed load stays null and is logged only once.
    static WebAccess *const access = [] {
        using Entry = WebAccess *(*)();
        QString why;
        auto entry = reinterpret_cast<Entry>(
            ProgramModuleFunction(QStringLiteral(MOSVEL_WEB_MODULE), kWebAccessEntry, &why));
        if (!entry) {
            webModuleFailure() = QStringLiteral("无法打开网页：%1。").arg(why);
            qWarning("platform: %s", qPrintable(webModuleFailure()));
        }
        return entry ? entry() : nullptr;
    }();
    return access;
}

} // namespace

PageReply fetchPage(const PageRequest &request)
{
    if (WebAccess *access = webAccess())
        return access->fetchPage(request);
    // Before an application exists the failure text is empty, so the reply keeps its default
    // outcome and no error text.
    PageReply none;
    none.finalUrl = request.url;
    if (!webModuleFailure().isEmpty()) {
        none.outcome = PageReply::Unavailable;
        none.errorText = webModuleFailure();
    }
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

QString NoPageText(const PageReply &reply)
{
    switch (reply.outcome) {
    case PageReply::TooLarge: return kPageTooLarge;
    case PageReply::Unavailable: return reply.errorText;
    default: return kPageNotOpened;
    }
}

QString HttpGetOnce(const QString &url, QString &page, const QString &endMarker, int timeoutSecs,
                    const bool *exitFlag, QString *noPage)
{
    QString unique = url;
    unique += url.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    unique += QStringLiteral("Time=") + now().time().toString(QStringLiteral("HH:mm:ss"));

    PageRequest req;
    req.url = QUrl(unique, QUrl::TolerantMode);
    // Negative timeouts become 0.
    req.timeoutMs = qMax(timeoutSecs, 0) * 1000;
    req.cancel = exitFlag;
    req.headers.append(qMakePair(QByteArray("CONTENT-TYPE"), QByteArray("text/xml")));
    const PageReply r = fetchPage(req);
    // Cleared on success, so a stale reason from an earlier attempt does not survive.
    if (noPage)
        *noPage = r.outcome == PageReply::Complete && r.page ? QString() : NoPageText(r);
    if (r.outcome != PageReply::Complete || !r.page)
        return kFetchFailed;
    page = r.text;
    if (!page.contains(endMarker))
        return kFetchFailed;
    // The page marks its line breaks as "<+>".
    page.replace(QStringLiteral("<+>"), QStringLiteral("\r\n"));
    return QString();
}

QString FetchWebPage(const QString &url, QString &page, const QString &endMarker, int timeoutSecs,
                     int attempts, const bool *exitFlag, QString *noPage)
{
    QString status = kFetchFailed;
    // At least one attempt; when the exit flag stops the loop, the last status is returned.
    for (int i = 0; i < qMax(attempts, 1); ++i) {
        status = HttpGetOnce(url, page, endMarker, timeoutSecs, exitFlag, noPage);
        if (status.isEmpty() || (exitFlag && *exitFlag))
            break;
    }
    return status;
}


} // namespace platform
