#include "hub/toolstop.h"

#include "common/helpers.h"
#include "common/startup.h"
#include "platform/processes.h"
#include "platform/registry.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

namespace mosvel {

namespace {

// Lets the hub's own events run for a moment while the tools close.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct AskedTool {
    QString exe;
    qint64 pid = 0;
    QElapsedTimer quiet; // since the tool last showed a question (or was asked)
};

// Where a tool stands: gone, still to be waited for, or open after all.
enum class ToolState { Gone, Waiting, Open };

ToolState stateOf(AskedTool &t, int quietMs)
{
    if (!platform::processAlive(t.pid))
        return ToolState::Gone;
    switch (ReadCloseAnswer(t.pid)) {
    case CloseAnswer::Asking:
        t.quiet.restart(); // the user has a question to answer: no limit
        return ToolState::Waiting;
    case CloseAnswer::Kept:
        return ToolState::Open;
    default:
        return t.quiet.elapsed() < quietMs ? ToolState::Waiting : ToolState::Open;
    }
}

} // namespace

int ToolCloseWaitMs()
{
    bool ok = false;
    const int ms = platform::suiteSetting(QStringLiteral("Hub/ToolCloseWaitMs"), 120000).toInt(&ok);
    return ok && ms >= 0 ? ms : 120000;
}

QStringList StopTools(const QStringList &exeNames, int quietMs, const std::function<bool()> &stopWaiting)
{
    QList<AskedTool> waiting;
    for (const QString &exe : exeNames)
        for (qint64 pid : platform::sessionProcessesOfFile(ProgramPath(exe))) {
            // What the tool said about an earlier request does not answer this one.
            ForgetCloseAnswer(pid);
            if (!platform::terminateProcess(pid))
                continue;
            AskedTool t{exe, pid, {}};
            t.quiet.start();
            waiting << t;
        }
    QList<AskedTool> open;
    while (!waiting.isEmpty()) {
        if (stopWaiting && stopWaiting())
            return {};
        pause(100);
        for (qsizetype i = waiting.size() - 1; i >= 0; --i) {
            const ToolState s = stateOf(waiting[i], quietMs);
            if (s == ToolState::Waiting)
                continue;
            if (s == ToolState::Open)
                open << waiting[i];
            else
                ForgetCloseAnswer(waiting[i].pid);
            waiting.removeAt(i);
        }
    }
    QStringList names;
    for (const QString &exe : exeNames)
        for (const AskedTool &t : open)
            if (t.exe == exe && !names.contains(exe))
                names << exe;
    return names;
}

QString ToolDisplayName(const QString &exeName)
{
    // The names of the hub's card buttons and tray menu entries.
    static const QHash<QString, QString> names = {
        {QStringLiteral("MosvelTimer.exe"), QStringLiteral("定时设置")},
        {QStringLiteral("MosvelContacts.exe"), QStringLiteral("通讯录")},
        {QStringLiteral("MosvelLookup.exe"), QStringLiteral("Mosvel便民查询")},
        {QStringLiteral("MosvelWorklog.exe"), QStringLiteral("工作记录")},
        {QStringLiteral("MosvelNotes.exe"), QStringLiteral("便笺")},
        {QStringLiteral("MosvelProjects.exe"), QStringLiteral("Mosvel项目管理")},
        {QStringLiteral("MosvelImaging.exe"), QStringLiteral("图像批量处理")},
        {QStringLiteral("MosvelSnapshot.exe"), QStringLiteral("屏幕快照")},
        {QStringLiteral("MosvelRename.exe"), QStringLiteral("文件批量改名")},
    };
    return names.value(exeName, exeName);
}

QString ToolsStillOpenMessage(const QStringList &exeNames)
{
    QStringList names;
    for (const QString &exe : exeNames)
        names << ToolDisplayName(exe);
    return QStringLiteral("以下程序仍在运行，请先关闭：") + names.join(QStringLiteral("、"));
}

} // namespace mosvel
