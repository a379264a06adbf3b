#include "platform/residentwindow.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform {

void PrepareResidentWindowProgram()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
}

namespace {
std::thread &fontReader()
{
    static std::thread t;
    return t;
}
} // namespace

void ReadFontConfigurationAhead()
{
    if (!fontReader().joinable())
        fontReader() = std::thread([] { FcInit(); });
}

void WaitForFontConfiguration()
{
    if (fontReader().joinable())
        fontReader().join();
}

void ReadFontDatabaseAhead()
{
    WaitForFontConfiguration();
    QThreadPool::globalInstance()->start([] { QFontDatabase::families(); });
}

namespace {
// Never destroyed: a program that ends without its application object (an
// exit() on the way) leaves the finished thread to the system.
std::thread *&busConnector()
{
    static std::thread *t = nullptr;
    return t;
}

void joinBusConnector()
{
    if (busConnector() && busConnector()->joinable())
        busConnector()->join();
}
} // namespace

void ConnectSessionBusAhead()
{
    if (busConnector())
        return;
    // Qt takes the first thread that asks for its thread data for the
    // program's main thread: that must be this one, not the connector (whose
    // bus objects would otherwise be Qt's first).
    QThread::currentThread();
    busConnector() = new std::thread([] { QDBusConnection::sessionBus(); });
    qAddPostRoutine(joinBusConnector);
}

} // namespace platform
