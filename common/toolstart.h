#pragma once
#include "common/startup.h"

#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace mosvel {

// What sets one tool's start apart from the others'.
struct ToolOptions {
    QString name;          // the program's name, also the name of its lock
    bool needsHub = true;  // bookkeeping runs alone
    // A second start while a copy runs: ends without a word, says so, or
    // waits for a copy still starting or ending and then says so.
    enum class SecondStart { Silent, SaysSo, WaitsThenSays };
    SecondStart secondStart = SecondStart::Silent;
    std::function<void()> beforeApplication; // before any display is opened
    std::function<void()> openData;          // after the guard, before the window
};

// The start every tool shares: the hub check (before a display is opened),
// Qt's Chinese texts, window placement, the one-copy guard and the data, then
// the one close path for its main window (CloseOnTerminate) before the
// window loads, and the event loop.
class ToolStart {
public:
    ToolStart(int &argc, char **argv, const ToolOptions &options);
    ~ToolStart();
    // False when the program ends at once, with exitCode().
    bool ready() const { return m_ready; }
    int exitCode() const { return m_exitCode; }
    QStringList arguments() const;
    // Closes mainWindow through the one close path, loads it (false: the
    // user was told why it cannot run, exit status 1) and runs the loop.
    int run(QWidget *mainWindow, const std::function<bool()> &load);
private:
    bool takeGuard(const ToolOptions &options);
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<StartGuard> m_guard;
    bool m_ready = false;
    int m_exitCode = 0;
};

// A tool's main(): its window, made by make(arguments) once the start has
// gone through, then load(window, arguments), which also shows it.
template <class Make, class Load>
int RunTool(int argc, char **argv, const ToolOptions &options, Make make, Load load)
{
    ToolStart start(argc, argv, options);
    if (!start.ready())
        return start.exitCode();
    const QStringList arguments = start.arguments();
    auto window = make(arguments);
    return start.run(window.get(), [&] { return load(*window, arguments); });
}

// The same for a window made without arguments.
template <class Window, class Load>
int RunTool(int argc, char **argv, const ToolOptions &options, Load load)
{
    return RunTool(
        argc, argv, options, [](const QStringList &) { return std::make_unique<Window>(); }, load);
}

// Loads a window and shows it.
template <class Window>
bool LoadAndShow(Window &window, const QStringList &)
{
    window.Form_Load();
    window.show();
    return true;
}

// A list window started with a record ID opens that record's editor at once,
// and shows itself only without one.
template <class Window>
bool LoadWithRecordId(Window &window, const QStringList &arguments)
{
    bool hasId = false;
    const qint64 id = CommandLineRecordId(arguments, &hasId);
    window.Form_Load(hasId, id);
    if (!hasId)
        window.show();
    return true;
}

} // namespace mosvel
