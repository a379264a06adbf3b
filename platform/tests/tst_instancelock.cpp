// The lock file that holds a program's run: taken when free or left behind,
// refused while held (by this kind of lock or by QLockFile), gone once let go.
#include "platform/instancelock.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using platform::InstanceLock;

// Each slot makes its own temporary folder, so no lock file carries over from one slot to the
// next.
class TstInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void takenWhenFreeOrLeftBehind_data();
    void takenWhenFreeOrLeftBehind();
    void refusedWhileHeld_data();
    void refusedWhileHeld();
    void letGoRemovesTheFileAndFreesIt();
    void qlockFileSeesItHeld();
    void folderThatCannotBeWrittenIsSaid();
};

void TstInstanceLock::takenWhenFreeOrLeftBehind_data()
{
    QTest::addColumn<QByteArray>("leftBehind");
    QTest::addColumn<bool>("fileThere");
    QTest::newRow("no file") << QByteArray() << false;
    QTest::newRow("file of a program that ended") << QByteArray("999999\nMosvelAssistant\nvm\n") << true;
    // An empty content appears in two rows; fileThere tells a missing file from an empty one, and
    // every kind of leftover must still be taken.
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("file of nonsense") << QByteArray("\x01\x02 not a lock\n") << true;
}

void TstInstanceLock::takenWhenFreeOrLeftBehind()
{
    QFETCH(QByteArray, leftBehind);
    QFETCH(bool, fileThere);
    QTemporaryDir dir;
    const QString path = dir.filePath("Program.lock");
    if (fileThere) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The leftover file is closed when f leaves this scope, before the lock opens it.
        f.write(leftBehind);
    }
    InstanceLock lock(path);
    QCOMPARE(lock.tryLock(), InstanceLock::Result::Taken);
    QVERIFY(lock.isLocked());
    // The file names this process first, as QLockFile reads it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The first line is this process's id and the second line must not be empty, the layout
    // QLockFile reads.
    QCOMPARE(f.readLine().trimmed().toLongLong(), qint64(::getpid()));
    QVERIFY(!f.readLine().trimmed().isEmpty());
    // The lock file may have no group or other read or write bits.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TstInstanceLock::refusedWhileHeld_data()
{
    QTest::addColumn<bool>("byQLockFile");
    QTest::newRow("held by another lock of this kind") << false;
    QTest::newRow("held by QLockFile") << true;
}

void TstInstanceLock::refusedWhileHeld()
{
    QFETCH(bool, byQLockFile);
    QTemporaryDir dir;
    const QString path = dir.filePath("Program.lock");
    InstanceLock first(path);
    // Made in both rows, but it locks only in the QLockFile row; in the other row it stays idle.
    QLockFile firstByQt(path);
    if (byQLockFile)
        QVERIFY(firstByQt.tryLock(0));
    else
        QCOMPARE(first.tryLock(), InstanceLock::Result::Taken);
    InstanceLock second(path);
    QCOMPARE(second.tryLock(), InstanceLock::Result::HeldByAnother);
    QVERIFY(!second.isLocked());
    // Both holders live in this process, so the holder's id read from the file is this process's
    // id.
    QCOMPARE(second.holderPid(), qint64(::getpid()));
    // Asking again changes nothing while the first holds it.
    QCOMPARE(second.tryLock(), InstanceLock::Result::HeldByAnother);
    if (byQLockFile)
        firstByQt.unlock();
    else
        first.unlock();
    // Once the first holder lets go, the same second lock takes it, showing that a refusal leaves
    // no state that blocks a later try.
    QCOMPARE(second.tryLock(), InstanceLock::Result::Taken);
}

void TstInstanceLock::letGoRemovesTheFileAndFreesIt()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Program.lock");
    {
        InstanceLock lock(path);
        QCOMPARE(lock.tryLock(), InstanceLock::Result::Taken);
        QVERIFY(QFile::exists(path));
    }
    // Leaving the scope ends the lock, and its file is removed.
    QVERIFY(!QFile::exists(path));
    QLockFile byQt(path);
    QVERIFY(byQt.tryLock(0));
}

void TstInstanceLock::qlockFileSeesItHeld()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Program.lock");
    InstanceLock lock(path);
    QCOMPARE(lock.tryLock(), InstanceLock::Result::Taken);
    QLockFile byQt(path);
    byQt.setStaleLockTime(0);
    QVERIFY(!byQt.tryLock(0));
    // LockFailedError means the file is held by another; it is not a permission error or an
    // unknown one.
    QCOMPARE(byQt.error(), QLockFile::LockFailedError);
    qint64 pid = 0;
    QVERIFY(byQt.getLockInfo(&pid, nullptr, nullptr));
    QCOMPARE(pid, qint64(::getpid()));
}

void TstInstanceLock::folderThatCannotBeWrittenIsSaid()
{
    // The superuser can create the file despite the folder's bits, so the refusal cannot be seen.
    if (::geteuid() == 0)
        QSKIP("the superuser writes into any folder");
    QTemporaryDir dir;
    // Owner read and execute without write, so the lock file cannot be created in the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    InstanceLock lock(dir.filePath("Program.lock"));
    QCOMPARE(lock.tryLock(), InstanceLock::Result::PermissionDenied);
    // Write permission is given back so that QTemporaryDir can remove the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QTEST_GUILESS_MAIN(TstInstanceLock)
#include "tst_instancelock.moc"
