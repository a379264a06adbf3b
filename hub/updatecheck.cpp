/*
 * Checks once per run whether the update site reports a version other than the one in the main
 * window's title, and if so starts an external updater and ends the hub. The installed version is
 * taken from the digits and points of the title. The site's version is the number after the first
 * "(" following the page's title tag. LeadingNumber turns both into doubles so they can be
 * compared. g_latestVersion is set before the fetch, so later calls do nothing until
 * ResetUpdateState clears it.
 */
#include "hub/updatecheck.h"

#include "hub/hubstate.h"

#include "common/database.h"
#include "common/pagecut.h"
#include "common/messages.h"
#include "platform/dbcopy.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/webfetch.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include <cstdlib>

namespace mosvel::hub {

namespace {
// Empty means no check has run yet, "0" means a check has started, and a version string means the
// site matched the installed version.
QString g_latestVersion;
std::function<void()> g_exitHub;
} // namespace

QString InstalledVersion(const QString &caption)
{
    QString v;
    // Keeps only digits and points, so "Hub 3.2" gives "3.2"; any other digit in the caption is
    // kept as well.
    for (QChar c : caption)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            v += c;
    return v;
}

double LeadingNumber(const QString &text)
{
    QString t = text;
    int i = 0;
    while (i < t.size() && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t')))
        ++i;
    QString digits;
    bool point = false;
    // Reads ASCII digits and at most one point, stopping at anything else: " 3.2.1b" gives 3.2,
    // and text without a leading digit gives 0.
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if (c == QLatin1Char('.') && !point) {
            point = true;
            digits += c;
        } else
            break;
    }
    return digits.toDouble();
}

QString PageVersion(const QString &page)
{
    QString text = page;
    // Searching starts after "<title>" when the tag is present, so "<title>Pro (4.5)</title>"
    // gives "4.5".
    int i = text.indexOf(QStringLiteral("<title>"));
    if (i >= 0)
        text = text.mid(i + 7);
    // Only a title with "(version)" names one: an error page titled "404"
    // is no new version.
    i = text.indexOf(QLatin1Char('('));
    if (i < 0)
        return QStringLiteral("0");
    return QString::number(LeadingNumber(text.mid(i + 1)));
}

QString UpdateUrl(const QString &host, int product, const QString &installed)
{
    const QString base = SiteRoot(host);
    const QUrl u(base);
    // Only https, or plain http to a loopback host, yields a URL; any other case returns empty and
    // the check ends.
    if (base.isEmpty() || !u.isValid() || u.host().isEmpty())
        return QString();
    const QString scheme = u.scheme().toLower();
    const bool loopback = platform::isLoopbackHost(u.host());
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback))
        return QString();
    return base + QStringLiteral("/mosvelsoft/downpage/Pro.asp?ID=") + QString::number(product)
           + QStringLiteral("&O=") + QString::fromLatin1(QUrl::toPercentEncoding(installed));
}

QString SafetyCopyPath(const QString &folder)
{
    // File names run from BAK_data000.DAT upward, zero-padded to three digits; when all are taken
    // the path is empty and no copy is made.
    for (int n = 0; n <= 1000; ++n) {
        const QString path =
            QDir(folder).filePath(QStringLiteral("BAK_data%1.DAT").arg(n, 3, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(path))
            return path;
    }
    return QString();
}

void ResetUpdateState() { g_latestVersion.clear(); }

void SetUpdateExitHook(std::function<void()> exitHub) { g_exitHub = std::move(exitHub); }

QString CheckForUpdate(QWidget *mainWindow, int product)
{
    if (!g_latestVersion.isEmpty())
        return QString();
    g_latestVersion = QStringLiteral("0");
    const QString installed = InstalledVersion(mainWindow ? mainWindow->windowTitle() : QString());
    const QString url =
        UpdateUrl(platform::suiteSetting(kUpdateHostSetting, QString()).toString(), product, installed);
    if (url.isEmpty())
        return QString();
    QString page;
    platform::FetchWebPage(url, page, QStringLiteral("Finished"), 240, 5, &Hub().ExitRequested);
    const QString version = PageVersion(page);
    const double found = LeadingNumber(version);
    const double mine = LeadingNumber(installed);
    // Zero on either side means there is no usable version, as after a failed fetch or a title
    // without digits.
    if (found == 0 || mine == 0)
        return QString();
    if (found == mine) {
        g_latestVersion = version;
        return version;
    }

    // Any other found version, lower as well as higher, leads to the update.
    const QString updater = platform::programFile(QStringLiteral("update"));
    const QFileInfo updaterInfo(updater);
    if (!updaterInfo.isFile() || !updaterInfo.isExecutable()) {
        MsgBox(QStringLiteral("本软件已有新版本(") + version
               + QStringLiteral(")。本机没有自动升级程序，请到软件网站下载新版本升级！"));
        return QString();
    }
    // Before the updater touches anything: a copy of the shared database.
    const QString copy = SafetyCopyPath(platform::dataFolder());
    if (!copy.isEmpty()) {
        QString error;
        // A failed open or copy leaves the error unread, and the update goes on.
        if (auto db = platform::sql::ReadOnlyDatabase::open(SharedDb().path, DatabaseKey(SharedDb()), &error))
            platform::sql::copyDatabaseToFile(db->handle(), copy, DatabaseKey(SharedDb()), &error);
    }
    MsgBox(QStringLiteral("本软件已升级，启动自动升级..."));
    QProcess::startDetached(updater, {QStringLiteral("KR14.rar|MosvelAssistant")});
    if (g_exitHub)
        g_exitHub();
    else
        std::exit(0);
    return QString();
}

} // namespace mosvel::hub
