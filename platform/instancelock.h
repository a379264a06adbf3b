#pragma once
// A program's run held by a lock file: taken when no running program holds
// it. A file left behind by a program that ended holds nothing and is taken
// over. The file names the holder on its first lines as QLockFile does
// (process id, program name, host name), so a lock taken either way is seen
// by the other; it is readable by its owner alone. It is not written through
// to the disk: a lock lives no longer than the program holding it, and the
// sync cost every start milliseconds.
#include <QString>

namespace platform {

class InstanceLock {
public:
    enum class Result { Taken, HeldByAnother, PermissionDenied, Failed };

    explicit InstanceLock(const QString &path);
    ~InstanceLock(); // lets go of the lock
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // Removes the file and lets go of the lock.
    void unlock();
    // After HeldByAnother: the holder's process id as its file gives it
    // (0 when the file does not say).
    qint64 holderPid() const { return m_holderPid; }
    QString fileName() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
    qint64 m_holderPid = 0;
};

} // namespace platform
