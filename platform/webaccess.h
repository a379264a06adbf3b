#pragma once
// The network side of platform/webfetch.h behind one seam. A module beside
// the programs (webmodule.cpp) gives it with Qt Network and is loaded at the
// first fetch, so no program's start loads Qt Network and the libraries
// under it. Only webfetch.cpp, webnet.cpp and the module use this header.
#include "platform/webfetch.h"

#include <QObject>

#include <functional>

namespace platform {

class WebAccess {
public:
    virtual ~WebAccess() = default;
    virtual PageReply fetchPage(const PageRequest &request) = 0;
    virtual bool checkReachable(const QUrl &url, int timeoutMs) = 0;
    virtual QObject *readFromHost(const QString &host, quint16 port, QObject *parent,
                                  std::function<void(const QByteArray &)> received,
                                  std::function<void(bool closedByHost)> ended) = 0;
};

// The module's entry point: extern "C" WebAccess *mosvelWebAccess().
inline constexpr char kWebAccessEntry[] = "mosvelWebAccess";

// What the module gives, with Qt Network (webnet.cpp).
namespace network {
PageReply fetchPage(const PageRequest &request);
bool checkReachable(const QUrl &url, int timeoutMs);
QObject *readFromHost(const QString &host, quint16 port, QObject *parent,
                      std::function<void(const QByteArray &)> received, std::function<void(bool)> ended);
} // namespace network

} // namespace platform
