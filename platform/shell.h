#pragma once
#include <QString>

namespace platform {

// True when the target names a file (relative ones from the current folder),
// false for a web address: a target with a scheme of two or more letters
// ("https://…", "tencent://…", "mailto:…") or starting with "www.".
bool isFileTarget(const QString &target);

// Opens a web address or a file with the desktop's default handler (no shell
// command line is built). A file name is never turned into a web address: a
// file that does not exist is not opened and the result is false; so is it
// when the desktop has nothing that opens the target.
bool openWithDesktop(const QString &target);

} // namespace platform
