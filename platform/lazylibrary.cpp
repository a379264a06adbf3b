#include "platform/lazylibrary.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QLibrary>

#include <dlfcn.h>

namespace platform {

bool LazyLibrary::load(QString *why)
{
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

QFunctionPointer ProgramModuleFunction(const QString &fileName, const char *symbol)
{
    if (!QCoreApplication::instance())
        return nullptr;
    for (const QString &path : {QCoreApplication::applicationDirPath() + '/' + fileName, programFile(fileName)}) {
        QLibrary module(path);
        // Never unloaded: what the module made lives to the end.
        module.setLoadHints(QLibrary::PreventUnloadHint);
        if (QFunctionPointer found = module.resolve(symbol))
            return found;
    }
    return nullptr;
}

} // namespace platform
