#pragma once
// A test's child process stopped with SIGKILL at a chosen point of its file
// work, so the test sees what a kill there leaves on the disk.
//
// killpoints.cpp interposes the system's calls that change a name (rename,
// link, unlink and their *at forms), sync a file and write to one. A test adds
// it to its own sources and exports its executable's symbols
// (ENABLE_EXPORTS), so that the database engine's and Qt's calls reach it too.
// It does nothing unless the process was started with MOSVEL_KILL_AT:
//   "change:<n>"  the n-th change of a name is made, then the process is killed;
//   "journal:<k>" once a database file's rollback journal was synced, the
//                 k-th write into that file is made, then the process is
//                 killed ("journal" alone: the first).
//
// Usage, in a test's main():
//   if (testing::killpoints::isChild(argc, argv))
//       return runJob(app.arguments().mid(2));   // the test's own work
// and in a test:
//   const auto end = testing::killpoints::runChild({"move", a, b}, "change:2");
#include <QString>
#include <QStringList>

namespace testing::killpoints {

// True when this process is a child runChild started (its first argument is
// "--job"); the job's own arguments follow it.
bool isChild(int argc, char **argv);

struct ChildEnd {
    bool started = false;
    bool killed = false;     // ended by the kill point
    int exitCode = -1;       // when it ended by itself
    QString output;          // what it wrote, for a failing test's message
};

// Runs this program again with "--job" and the arguments, killed at
// `killAt` (empty: never), and waits for its end. It inherits the
// environment (the test's data and settings folders).
ChildEnd runChild(const QStringList &arguments, const QString &killAt);

} // namespace testing::killpoints
