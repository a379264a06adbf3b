#include "platform/residentwindow.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

void PrepareResidentWindowProgram()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
}

} // namespace platform
