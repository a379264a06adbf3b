/*
 * Loads system libraries on first use and the suite's own modules by path. LazyLibrary::load opens
 * its library once per object and keeps the loader's error text, which every later failing call
 * hands back; address() loads first, then looks the symbol up. ProgramModuleFunction tries the
 * running program's folder, then the suite's program folder, and reports the first failure it met,
 * or the missing file when neither path held one.
 */
#include "platform/lazylibrary.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace platform {

bool LazyLibrary::load(QString *why)
{
    // Concurrent first callers wait here until one has run the lambda, so m_handle and m_loadError
    // are set before any caller reads them.
    std::call_once(m_once, [this] {
        m_handle = dlopen(m_soname, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char *detail = dlerror();
            m_loadError = QStringLiteral("无法载入系统库 %1：%2")
                              .arg(QString::fromLocal8Bit(m_soname),
                                   detail ? QString::fromLocal8Bit(detail) : QStringLiteral("未知原因"));
        }
    });
    if (!m_handle && why)
        *why = m_loadError;
    return m_handle != nullptr;
}

void *LazyLibrary::address(const char *name, QString *why)
{
    if (!load(why))
        return nullptr;
    void *found = dlsym(m_handle, name);
    if (!found && why)
        *why = QStringLiteral("系统库 %1 中没有函数 %2")
                   .arg(QString::fromLocal8Bit(m_soname), QString::fromLatin1(name));
    return found;
}

QFunctionPointer ProgramModuleFunction(const QString &fileName, const char *symbol, QString *why)
{
    if (!QCoreApplication::instance()) {
        if (why)
            *why = QStringLiteral("程序尚未启动完成，不能载入文件“%1”").arg(fileName);
        return nullptr;
    }
    const QString inProgramFolder = QDir::toNativeSeparators(programFile(fileName));
    QString failure;
    for (const QString &path : {QCoreApplication::applicationDirPath() + '/' + fileName, programFile(fileName)}) {
        if (!QFileInfo(path).isFile())
            continue;
        QLibrary module(path);
        // Never unloaded: what the module made lives to the end.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (!module.load()) {
            qWarning("platform: %s", qPrintable(module.errorString()));
            // Only the first failure is kept: a later path's failure never replaces the message of
            // an earlier one.
            if (failure.isEmpty())
                failure = QStringLiteral("文件“%1”已损坏或与本软件不配套，无法载入").arg(QDir::toNativeSeparators(path));
            continue;
        }
        if (QFunctionPointer found = module.resolve(symbol))
            return found;
        if (failure.isEmpty())
            failure = QStringLiteral("文件“%1”与本软件不配套（其中没有%2）")
                          .arg(QDir::toNativeSeparators(path), QString::fromLatin1(symbol));
    }
    if (why)
        *why = failure.isEmpty() ? QStringLiteral("找不到文件“%1”").arg(inProgramFolder) : failure;
    return nullptr;
}

} // namespace platform
