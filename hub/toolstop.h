#pragma once
#include <QList>
#include <QStringList>

namespace mosvel {

// How long the hub's exit waits for the tools to close through their own
// windows: long enough for the user to answer a "save?" question.
constexpr int kToolCloseWaitMs = 120000;

// Asks every process of this session that runs one of these programs
// ("MosvelTimer.exe"…) to close as its user would (SIGTERM, which each tool
// takes as a close of its windows, with their save questions), lets events
// run while they do, and ends at once those still running after waitMs.
// Returns the processes that had to be ended that way.
QList<qint64> StopTools(const QStringList &exeNames, int waitMs);

} // namespace mosvel
