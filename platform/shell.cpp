/*
 * Sorts a target into a local file or a web address, and opens either with the desktop's default
 * handler; a file must exist first.
 */
#include "shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace platform {

bool isFileTarget(const QString &target)
{
    const QString t = target.trimmed();
    // One letter before the colon is a drive ("C:\…"), not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return !scheme.match(t).hasMatch() && !t.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
}

bool openWithDesktop(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return false;
    QUrl url;
    if (isFileTarget(t)) {
        const QFileInfo file(t);
        if (!file.exists())
            return false;
        // Made absolute first, so a relative name resolves from the current folder before it
        // becomes a file URL.
        url = QUrl::fromLocalFile(file.absoluteFilePath());
    } else {
        url = QUrl::fromUserInput(t);
    }
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
