#include "startup.h"

#include "common/csv.h"
#include "common/helpers.h"
#include "platform/files.h"
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>


namespace mosvel {

qint64 CommandLineRecordId(const QStringList &arguments, bool *hasId)
{
    const QString arg = arguments.value(1).trimmed();
    if (hasId)
        *hasId = !arg.isEmpty();
    if (arg.isEmpty())
        return 0;
    return roundHalfEvenToInt(LeadingNumber(arg));
}

void InstallQtTranslations()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase"), QStringLiteral("qtmultimedia")}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, name, QStringLiteral("_"), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

bool HubIsRunning()
{
    return IsProcessRunning(QStringLiteral("MosvelAssistant.exe"));
}

StartGuard::StartGuard(const QString &programName, bool needsHub)
    : m_path(platform::dataFile(programName + QStringLiteral(".lock"))), m_needsHub(needsHub)
{
}

bool StartGuard::acquire()
{
    auto lock = std::make_unique<QLockFile>(m_path);
    // A lock left by a crashed copy is taken over (QLockFile checks its PID);
    // one held by a running copy never goes stale, however old it is.
    lock->setStaleLockTime(0);
    m_anotherCopy = false;
    if (!lock->tryLock(0)) {
        m_anotherCopy = lock->error() == QLockFile::LockFailedError;
        return false;
    }
    platform::makePrivateFile(m_path);
    if (m_needsHub && !HubIsRunning())
        return false; // the lock is released with `lock`
    m_lock = std::move(lock);
    RemoveStaleCopies();
    return true;
}

void RemoveStaleCopies()
{
    // Copies of a backup or save that was killed half-way: in the data
    // folder, and in the folder of the last file chosen (where backups go).
    platform::removeStaleCopies(platform::dataFolder());
    const QString last = GetRegString(QStringLiteral("DovettaDesktop"), QStringLiteral("Para"), QStringLiteral("iDir"), QString());
    if (!last.isEmpty()) {
        const QString folder = QFileInfo(last).absolutePath();
        if (folder != QDir(platform::dataFolder()).absolutePath())
            platform::removeStaleCopies(folder);
    }
}

} // namespace mosvel
