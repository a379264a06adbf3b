#pragma once
#include <QString>

namespace platform {

// Opens a web address or a file with the desktop's default handler (no shell
// command line is built). A plain path is opened as a local file.
bool openWithDesktop(const QString &target);

} // namespace platform
