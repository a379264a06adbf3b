#include "platform/lazylibrary.h"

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

} // namespace platform
