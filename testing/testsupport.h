#pragma once
#include "common/messages.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

class QMessageBox;

#include <functional>
#include <memory>

namespace testing {

// A private data folder, settings folder and runtime folder for one test
// (MOSVEL_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR). Connections opened inside
// are closed when it ends.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + "/home"; }
    QString config() const { return m_dir.path() + "/config"; }
    QString file(const QString &name) const { return home() + '/' + name; }
    // Creates data.mdb from the seed; fails the test when it cannot.
    bool makeSharedDatabase();
private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// Records every message box and answers from a queue (Yes/Ok when empty).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    QStringList texts;
    QList<mosvel::MsgResult> answers;
    void clear() { texts.clear(); }
private:
    mosvel::MessageHandler m_previous;
};

// The text a shown message box's label puts before the user, markup read
// as the label reads it (what a screen reader says of it).
QString shownMessageText(const QMessageBox &box);

// Lets the real message boxes show (no handler in between) and answers each
// with its default button once it is on screen, first taking the text it
// shows (shownMessageText) into `texts`.
class ShownMessages : public QObject {
public:
    ShownMessages();
    ~ShownMessages() override;
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readAndAnswer(QMessageBox *box);
    mosvel::MessageHandler m_previous;
};

// The rows of a test closing an editor that holds unsaved work, each way a
// list program's editor can be closed ("close box", "list close",
// "SIGTERM") with each answer to the question it asks, then 是 with a save
// that is refused (named "<way>, 是, <refusal>"). Columns: way (QString),
// answer (MsgResult), refused (bool), stored (qint64: rows saved),
// editorStays (bool).
void addUnsavedEditorCloseRows(const char *refusal);

// Runs the application's event loop as a program's main() does, for at most
// ms: true when it ran all that time, false when the program ended it (its
// main window's close went through). Either way the loop has ended after,
// and no earlier end is left over for the next case.
bool EventLoopRunsFor(int ms);

// Folder of the built programs: MOSVEL_PROGRAM_DIR (ctest sets it), else the
// bin folder beside the running test's or bench's own (build/tests,
// build/bench → build/bin).
QString programFolder();
// Copies the program folder to `to` file by file (hard links where the disk
// allows), leaving out the files named in `leftOut` (relative to it): an
// installation with some of its parts missing.
bool copyProgramFolder(const QString &to, const QStringList &leftOut);

// Runs a script with Debian's python (the one that has openpyxl) and returns
// its output; empty, with its errors as a warning, when it fails.
QByteArray runPython(const QString &script, const QStringList &args = {});

// The parentless top-level widgets other than keep (dialogs, message boxes
// a test left open).
QList<QPointer<QWidget>> otherTopLevels(const QWidget *keep);

// Deletes the test's window, then whatever other top-level widget was open
// beside it and did not go with it.
template <typename Window>
void deleteWindowAndLeftovers(std::unique_ptr<Window> &window)
{
    const QList<QPointer<QWidget>> others = otherTopLevels(window.get());
    window.reset();
    for (const QPointer<QWidget> &w : others)
        delete w.data();
}

// Writes bytes as the whole of a file, made or replaced; false when the file
// cannot be opened or not all of them are written.
bool writeFile(const QString &path, const QByteArray &bytes);

// Plants something other than a regular file where the suite keeps a file
// of its own: "link" (a symbolic link to linkTarget), "pipe" (a FIFO) or
// "folder". False when it could not be made.
bool plantAt(const QString &path, const QString &what, const QString &linkTarget = QString());

// Runs work on a thread of its own and tells whether it returned: false when
// it still ran after a generous wait, blocked on the pipe at pipePath, which
// is then given a writer that leaves at once so the work (and the test) can
// end.
bool returnsWithoutWaiting(const std::function<void()> &work, const QString &pipePath);
// Runs work on this thread (windows and all) and tells whether it returned
// within limitMs. A work blocked on the pipe at pipePath past the limit is
// given a writer that leaves at once, so it (and the test) can end; false then.
bool returnsWithin(int limitMs, const std::function<void()> &work, const QString &pipePath);

// Something other than a regular file for a user to choose, made in folder
// under the name: "pipe" (a FIFO), "folder", "socket" (a UNIX socket), or
// "device" (a link to a character device: one made in the folder with the
// null device's numbers, so that a faulty write can replace only that one;
// a link to /dev/null only where no device can be made and /dev is not
// ours to write). Its path; "" when it could not be made.
QString irregularChoice(const QString &what, const QString &folder, const QString &name);
// The word the suite's messages name it by ("命名管道", "文件夹", "套接字",
// "设备文件").
QString irregularKindWord(const QString &what);

// What a save may be pointed at, made in folder under the name: one of
// irregularChoice's ("device", "pipe", "socket"), "pipe link" (a link to a
// pipe beside it), "file link" (a link to a regular file beside it, holding
// "old content"), "file" (a regular file holding "old content"),
// "read-only file" (the same, 0444), "data link" or "settings link" (a link
// to saveTargetOwnFile's file). Its path; "" when it could not be made.
QString saveTargetChoice(const QString &what, const QString &folder, const QString &name);
// "data relative link" (a link to a folder inside the data folder, where a
// relative link leads one folder up to the shared data.mdb) and "data bind
// mount" (a link to data.mdb through a second mount of the data folder in
// the folder, made only with mounts of its own: passesWithOwnMounts) reach
// the same file by ways a path's text does not show.
// The suite's own file a "data link" or "settings link" leads to: the
// shared data.mdb (made by the test), the suite's settings file (made with
// one setting when missing); "" for the other kinds.
QString saveTargetOwnFile(const QString &what);
// What stands at the path and, link by link, behind it, in words that tell
// a file's content apart (its digest), a device's numbers and a link's
// target: equal before and after a save that left it all alone.
QString standingAt(const QString &path);

// Runs one row of a test function of this test program again ("function:
// row", as QtTest takes it) in a child process as an ordinary user
// (nobody, through setpriv), for checks that file modes must bind while the
// run is the superuser's. True when the row passed there; what the child
// printed goes to `output`.
bool passesAsOrdinaryUser(const QString &functionAndRow, QString *output);

// Set in a child that passesWithOwnMounts runs: its mounts are its own.
inline constexpr char kOwnMountsVariable[] = "MOSVEL_TEST_OWN_MOUNTS";
// Why this run cannot mount a folder of its own ("" when it can, or when it
// runs in such a child already): not the superuser, or no mount namespace.
QString privateMountsUnavailable();
// Runs one row of a test function of this test program again ("function:
// row") in a child with a mount namespace of its own (unshare), where the
// row may mount folders that no other process sees and that go with it.
// True when the row passed there. False at once inside such a child.
bool passesWithOwnMounts(const QString &functionAndRow, QString *output);
// In a row of `function` that mounts a folder: outside a child with mounts
// of its own, runs the row there (or skips it where this run can make none)
// and returns from the test function with that outcome.
#define MOSVEL_RUN_ROW_WITH_OWN_MOUNTS(function)                                                            \
    do {                                                                                                   \
        if (!qEnvironmentVariableIsSet(testing::kOwnMountsVariable)) {                                     \
            const QString mountsWhyNot = testing::privateMountsUnavailable();                              \
            if (!mountsWhyNot.isEmpty())                                                                   \
                QSKIP(qPrintable(mountsWhyNot));                                                           \
            QString childOutput;                                                                           \
            QVERIFY2(testing::passesWithOwnMounts(QStringLiteral(function ":")                             \
                                                      + QString::fromUtf8(QTest::currentDataTag()),        \
                                                  &childOutput),                                           \
                     qPrintable(childOutput));                                                             \
            return;                                                                                        \
        }                                                                                                  \
    } while (false)

// What an export left at the path, told by its content: "workbook: " and
// the texts of the first two rows of the named sheet (cells joined by "|",
// rows by " / ") for a workbook that reads back, "CSV: " and the file's
// first two lines (GB18030) for anything else, "nothing" when no file is
// there.
QString exportedContent(const QString &path, const QString &sheet);

// Resident memory of a process (this one when pid is 0), in KiB, as
// /proc/PID/status gives it; -1 when it cannot be read.
qint64 residentKb(qint64 pid = 0);

// What the allocator keeps of memory the program freed: 300,000 small
// blocks and 15 of 2 MiB (about 90 MB) are taken, written and freed, and
// the resident memory that stays is returned, in KiB. Run it in a process of its own
// (or one whose heap holds nothing above it): a block left in use above
// the freed ones keeps them whatever the settings.
qint64 heldAfterFreeProbeKb();

} // namespace testing
