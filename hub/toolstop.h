#pragma once
#include <QList>
#include <QStringList>

#include <functional>

namespace mosvel {

// How long the hub's exit waits for a tool that says nothing about the
// request to close (no question on screen, not kept open by an answer):
// the setting Hub/ToolCloseWaitMs of the suite's settings, 120 s when unset.
int ToolCloseWaitMs();

// Asks every process of this session that runs one of these programs
// ("MosvelTimer.exe"…) to close as its user would (SIGTERM, which each tool
// takes as a close of its windows, with their save questions) and lets
// events run while they do. The hub never ends a tool itself: a tool that
// shows a question is waited for without limit; one that its user kept open
// (取消), or that has said nothing for quietMs, counts as still open.
// stopWaiting is asked while waiting: when it is true (a logout) the wait
// ends at once and the tools are left to the session.
// Returns the program files of the tools still open, in the given order,
// each once.
QStringList StopTools(const QStringList &exeNames, int quietMs, const std::function<bool()> &stopWaiting = {});

// The name the user knows a tool by ("MosvelProjects.exe" → "Mosvel项目管理").
QString ToolDisplayName(const QString &exeName);
// The hub's message when its exit stops because tools are still open.
QString ToolsStillOpenMessage(const QStringList &exeNames);

} // namespace mosvel
