#pragma once
#include <QString>

namespace platform {

// Gives a file a new path without ever replacing what already stands there:
// false, with the reason in `error` (Chinese, for the user), when the target
// exists or the file system refuses. The file may move into another folder of
// the same file system.
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

} // namespace platform

namespace platform {

// Which file stands at the path (device and inode), "" when none: another
// file put in its place (renamed over it) has another identity, although
// its name, size and times may be the same.
QString fileIdentity(const QString &path);

} // namespace platform
