#pragma once
#include <QString>

namespace platform {

// Gives a file a new path without ever replacing what already stands there:
// false, with the reason in `error` (Chinese, for the user), when the target
// exists or the file system refuses. The file may move into another folder of
// the same file system.
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace platform
