#include "common/progress.h"

#include "common/helpers.h"
#include "common/settings.h"
#include "platform/clock.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <utility>
#include <vector>

namespace mosvel {

namespace {

// The bar: filled from the left in blue, never shrinking within a task.
class ProgressBarBox : public QWidget {
public:
    explicit ProgressBarBox(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("Pic"));
        // 8580 x 285 twips
        setFixedSize(TwipsToPixels(8580), TwipsToPixels(285));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    void clear()
    {
        m_fraction = 0;
        update();
    }
    void drawTo(double fraction)
    {
        fraction = std::clamp(fraction, 0.0, 1.0);
        if (fraction > m_fraction) {
            m_fraction = fraction;
            update();
        }
    }
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const int w = int(std::lround(m_fraction * (width() - 2)));
        if (w > 0)
            p.fillRect(QRect(1, 1, w, height() - 2), ColorFromBgr(0xFF0000));
    }

private:
    double m_fraction = 0;
};

class IndicatorWindow : public QWidget {
public:
    IndicatorWindow(const QString &title, bool onTop)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                               | (onTop ? Qt::WindowStaysOnTopHint : Qt::Widget))
    {
        setObjectName(QStringLiteral("Indicator"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(title);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 12, 14, 12);
        layout->setSpacing(6);
        lbl = makeLabel(QStringLiteral("LBL"), QStringLiteral("进度条指示器"));
        l1 = makeLabel(QStringLiteral("L1"), QString());
        bar = new ProgressBarBox(this);
        percent = makeLabel(QStringLiteral("Percent"), QStringLiteral("0%"));
        percent->setAlignment(Qt::AlignCenter);
        l2 = makeLabel(QStringLiteral("L2"), QString());
        auto *top = new QHBoxLayout;
        top->addWidget(lbl, 1);
        top->addWidget(l1);
        layout->addLayout(top);
        layout->addWidget(bar);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(percent, 1);
        bottom->addWidget(l2);
        layout->addLayout(bottom);
        setFixedSize(sizeHint());
    }
    QLabel *lbl, *l1, *percent, *l2;
    ProgressBarBox *bar;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QLabel *makeLabel(const QString &name, const QString &text)
    {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    }
};

ProgressState g_state;
QPointer<IndicatorWindow> g_window;
bool g_shown = false;
QString g_title = QStringLiteral("进度指示器");
bool g_onTop = false;
QElapsedTimer g_lastEvents;

// Texts of a step wait here until the window is next drawn: a loop may step
// tens of thousands of times between two paints.
struct PendingTexts {
    bool any = false;
    qint64 shownPermille = 0;
    bool pages = false; // counts and times to show
    qint64 done = 0, permille = 0;
} g_pending;

bool g_flushQueued = false;

void flushTexts()
{
    g_flushQueued = false;
    if (!g_pending.any)
        return;
    if (g_window) {
        const qint64 p = g_pending.shownPermille;
        g_window->percent->setText((p % 10 == 0 ? QString::number(p / 10) : QString::number(double(p) / 10.0, 'f', 1))
                                   + QLatin1Char('%'));
        if (g_pending.pages) {
            const double fraction = double(g_pending.permille) / 1000.0;
            const qint64 elapsed = g_state.startTime.secsTo(platform::now());
            const qint64 estimated = roundHalfEvenToInt(double(elapsed) / fraction);
            const qint64 remaining = estimated - elapsed;
            g_window->l2->setText(SecondsText(elapsed) + QLatin1Char('/') + SecondsText(remaining) + QLatin1Char('/')
                                  + SecondsText(estimated));
            g_window->l1->setText(QStringLiteral("(%1/%2)").arg(g_pending.done).arg(g_state.total));
        }
    }
    g_pending = PendingTexts();
}

void IndicatorWindow::closeEvent(QCloseEvent *e)
{
    // Closing by the user cancels the waits that watch the window.
    g_shown = false;
    QWidget::closeEvent(e);
}

// Refreshes put off while an operation lets events run (see RefreshTurn).
int g_eventsDepth = 0;          // events running inside letEventsRun
std::vector<int> g_turnLevels;  // event nesting at the start of each running refresh
struct PutOffRefresh {
    QPointer<QObject> owner;
    QByteArray key;
    std::function<void()> again;
};
QList<PutOffRefresh> g_putOff;
bool g_runQueued = false;

// How deep the program is in event loops: modal loops and the steps of
// long operations.
int eventNesting() { return g_eventsDepth + QThread::currentThread()->loopLevel(); }

bool operationUnderWay() { return g_eventsDepth > 0 || !g_turnLevels.empty(); }

void queuePutOffRefreshes(int delayMs = 0);

void runPutOffRefreshes()
{
    g_runQueued = false;
    if (g_putOff.isEmpty() || operationUnderWay())
        return; // queued again when the operation ends
    // A message box of an operation that no longer lets events run through
    // this window (a question before a deletion) must be answered first.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget()) {
        queuePutOffRefreshes(100);
        return;
    }
    const QList<PutOffRefresh> due = std::exchange(g_putOff, {});
    for (const PutOffRefresh &r : due)
        if (r.owner)
            r.again();
}

void queuePutOffRefreshes(int delayMs)
{
    if (g_runQueued || g_putOff.isEmpty() || !qApp)
        return;
    g_runQueued = true;
    QTimer::singleShot(delayMs, qApp, [] { runPutOffRefreshes(); });
}

// Pending events run on every call, but at most every 20 ms within a loop: a
// fill of 35000 rows would otherwise spend most of its time repainting.
void letEventsRun(bool always)
{
    if (!qApp)
        return;
    if (!always && g_lastEvents.isValid() && g_lastEvents.elapsed() < 20)
        return;
    flushTexts();
    ++g_eventsDepth;
    QCoreApplication::processEvents();
    --g_eventsDepth;
    g_lastEvents.restart();
    if (!operationUnderWay())
        queuePutOffRefreshes();
}

IndicatorWindow *loadWindow()
{
    if (!g_window) {
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        g_window = new IndicatorWindow(g_title, g_onTop);
        g_flushQueued = false; // a flush queued for an earlier window died with it
        g_shown = true;
    }
    return g_window;
}

void drawBar()
{
    if (g_window && g_state.total != 0)
        g_window->bar->drawTo(double(g_state.count) / double(g_state.total));
}

} // namespace

const ProgressState &CurrentProgress() { return g_state; }

void ShowProgress(const QString &caption, int total, int start)
{
    flushTexts();
    g_state.caption = caption;
    g_state.total = total;
    if (IndicatorWindow *w = loadWindow())
        w->lbl->setText(caption);
    letEventsRun(true);
    // The events may have closed the window (the user, or a task they
    // started): it is reached through g_window, never kept across them.
    if (start < 0)
        start = g_state.count;
    if (g_window)
        g_window->bar->clear();
    DrawProgressBar(start);
    if (g_window) {
        g_window->show();
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            g_window->raise();
    }
    g_state.startTime = platform::now();
    letEventsRun(true);
}

void StepProgress(int increment, const QString &mode)
{
    if (g_state.total < 1)
        g_state.total = 1;
    const qint64 done = qint64(g_state.count) + increment;
    // Truncated to a tenth of a percent.
    const qint64 permille = qint64(std::floor(double(done) * 1000.0 / double(g_state.total)));
    if (g_window) {
        g_pending.shownPermille = permille;
        g_pending.any = true;
    }
    if (!mode.isEmpty()) {
        if (mode.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0) {
            if (permille >= 1 && g_window) {
                g_pending.pages = true;
                g_pending.done = done;
                g_pending.permille = permille;
            }
        } else {
            g_state.caption = mode;
            if (g_window)
                g_window->lbl->setText(mode);
        }
    }
    g_state.count = int(done);
    drawBar();
    // Whatever the caller does next, the texts show by the next paint.
    if (g_pending.any && !g_flushQueued && g_window) {
        g_flushQueued = true;
        QTimer::singleShot(0, g_window.data(), [] { flushTexts(); });
    }
    letEventsRun(false);
}

void DrawProgressBar(int count)
{
    g_state.count = count;
    drawBar();
    letEventsRun(false);
}

void CloseProgress()
{
    letEventsRun(true);
    if (g_window) {
        g_window->close(); // deletes itself
        delete g_window.data();
    }
    g_shown = false;
}

bool ProgressShown() { return g_shown && g_window; }

QWidget *ProgressWindow() { return g_window.data(); }

QString ProgressText(const QString &controlName)
{
    flushTexts();
    if (!g_window)
        return QString();
    if (auto *l = g_window->findChild<QLabel *>(controlName))
        return l->text();
    if (controlName == QLatin1String("Indicator"))
        return g_window->windowTitle();
    return QString();
}

double ProgressBarFraction() { return g_window ? g_window->bar->fraction() : 0.0; }

void SetProgressWindowTitle(const QString &title)
{
    g_title = title;
    if (g_window)
        g_window->setWindowTitle(title);
}

void SetProgressStaysOnTop(bool onTop) { g_onTop = onTop; }

RefreshTurn::RefreshTurn(QObject *owner, const QByteArray &key, std::function<void()> again)
    : m_putOff(RefreshesPutOff())
{
    if (!m_putOff) {
        g_turnLevels.push_back(eventNesting());
        return;
    }
    g_putOff.removeIf([&](const PutOffRefresh &r) { return r.owner == owner && r.key == key; });
    g_putOff.append({owner, key, std::move(again)});
}

RefreshTurn::~RefreshTurn()
{
    if (m_putOff)
        return;
    g_turnLevels.pop_back();
    if (!operationUnderWay())
        queuePutOffRefreshes();
}

bool RefreshesPutOff()
{
    // Asked for from events that a long operation lets run: its own step,
    // or a loop (a message box) inside a refresh under way.
    return g_eventsDepth > 0 || (!g_turnLevels.empty() && eventNesting() > g_turnLevels.back());
}

} // namespace mosvel
