// The web module: the network side of the web functions, loaded by
// webfetch.cpp at the first fetch of a program.
#include "platform/webaccess.h"

namespace platform {
namespace {

class NetworkWebAccess : public WebAccess {
public:
    PageReply fetchPage(const PageRequest &request) override { return network::fetchPage(request); }
    bool checkReachable(const QUrl &url, int timeoutMs) override { return network::checkReachable(url, timeoutMs); }
    QObject *readFromHost(const QString &host, quint16 port, QObject *parent,
                          std::function<void(const QByteArray &)> received, std::function<void(bool)> ended) override
    {
        return network::readFromHost(host, port, parent, std::move(received), std::move(ended));
    }
};

} // namespace
} // namespace platform

extern "C" Q_DECL_EXPORT platform::WebAccess *mosvelWebAccess()
{
    static platform::NetworkWebAccess access;
    return &access;
}
