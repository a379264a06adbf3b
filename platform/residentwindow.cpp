#include "platform/residentwindow.h"

#include <QByteArray>
#include <QFontDatabase>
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

} // namespace platform
