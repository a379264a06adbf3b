#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace mosvel {

// The one progress window of a program ("进度指示器"), opened by long list
// operations. Each call lets pending window events run, so the program stays
// live while the caller's loop goes on; the user may close the window, which
// cancels the waits that read ProgressShown().

// What the window remembers between calls (one per program). The count
// survives CloseProgress, so a later ShowProgress with a negative start takes
// it over.
struct ProgressState {
    QString caption;
    int total = 0;
    int count = 0;
    QDateTime startTime;
};
const ProgressState &CurrentProgress();

// Opens (or reuses) the window for a new task: task text, number of steps and
// the count the bar starts at (negative: keep the current count). The
// bookkeeping program calls it with two arguments and so starts at 0.
void ShowProgress(const QString &caption, int total, int start = 0);
// Advances the count by increment and redraws. mode "pages" (any letter case)
// also shows "(done/total)" and elapsed/remaining/total time; any other
// non-empty mode replaces the task text.
void StepProgress(int increment = 1, const QString &mode = QString());
// Sets the count and draws the bar to it (the bar only grows within a task).
void DrawProgressBar(int count);
// Lets pending events run and closes the window; harmless when it is closed.
void CloseProgress();
// True from the moment the window is opened until it is closed (by
// CloseProgress or by the user).
bool ProgressShown();

// The open window (nullptr when closed). Its controls carry the object names
// "LBL" (task text), "L1" (counts), "Pic" (bar), "Percent" and "L2" (times).
QWidget *ProgressWindow();
// Text of one of those controls of the open window ("" when closed or unknown).
QString ProgressText(const QString &controlName);
// Share of the bar drawn, 0 … 1 (0 when closed).
double ProgressBarFraction();

// The bookkeeping program's window has its own title and stays above other
// windows; other programs keep the defaults ("进度指示器", not on top).
void SetProgressWindowTitle(const QString &title);
void SetProgressStaysOnTop(bool onTop);

// A refresh that window events ask for (a picker, a combo box, a tab, a
// button) takes a turn before it rebuilds anything:
//
//     const RefreshTurn turn(this, "records", [this] { RefreshRecordList(); });
//     if (turn.putOff())
//         return;
//
// While a long operation lets events run (a list being filled, rows being
// deleted, an import stepping this window), a refresh started by those
// events would rebuild the list under the operation. It is put off instead
// and run once when the operation is over, through `again`, with the
// window's state then; asked for many times meanwhile, it still runs once.
// Put-off refreshes run in the order of their last request; one whose owner
// is gone is dropped.
class RefreshTurn {
public:
    RefreshTurn(QObject *owner, const QByteArray &key, std::function<void()> again);
    ~RefreshTurn();
    RefreshTurn(const RefreshTurn &) = delete;
    RefreshTurn &operator=(const RefreshTurn &) = delete;
    bool putOff() const { return m_putOff; }

private:
    bool m_putOff;
};
// True while a refresh asked for now would be put off.
bool RefreshesPutOff();

} // namespace mosvel
