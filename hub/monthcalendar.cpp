/*
 * Shows a Gregorian month as 42 painted day cells under year and month scroll bars, and routes the
 * cells' focus, right-click and double-click signals to the window. A scroll bar change writes its
 * read-only box and, while the year bar is enabled, refills every cell from BuildMonthCells. The
 * double-click and the day menu read the date back from the boxes' text and the cell's first line.
 * The window remembers which cell wears the pink focus mark and the ground it hides, so a refill
 * or a focus change can put that ground back. The window, the day menu and the menu's cell sit in
 * guarded module pointers, which read null once their object is deleted.
 */
#include "monthcalendar.h"
#include "daynote.h"
#include "daynoteeditor.h"
#include "lunar.h"
#include "mainwindow.h"

#include "common/helpers.h"
#include "common/settings.h"
#include "platform/clock.h"
#include "platform/processes.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {

// Guarded pointers read null after deletion, so ShowMonthCalendar makes a new window after a
// close, and the menu lookups fall back to the window's own menu.
QPointer<MonthCalendarWindow> g_window;
QPointer<DayCell> g_calMemCell;
QPointer<QMenu> g_hubMenu;

const QColor kWindowGround(208, 208, 255);
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
constexpr int kCellWidth = 112;
constexpr int kCellHeight = 56;

} // namespace

// ---- DayCell ---------------------------------------------------------------

DayCell::DayCell(int index, QWidget *parent)
    : QWidget(parent)
    , m_index(index)
{
    // Cells are named Txt0 to Txt41 by grid position, and the year and month boxes go on as Txt42
    // and Txt43.
    setObjectName(QStringLiteral("Txt%1").arg(index));
    // StrongFocus lets a cell take the focus by click or Tab, and those focus changes drive the
    // window's pink mark.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kCellWidth, kCellHeight);
}

// Each setter stores its value and schedules a repaint with update(), so the next paintEvent uses
// it.
void DayCell::setText(const QString &text)
{
    m_text = text;
    update();
}

void DayCell::setBold(bool bold)
{
    m_bold = bold;
    update();
}

void DayCell::setBackground(const QColor &colour)
{
    m_background = colour;
    update();
}

void DayCell::setTextColour(const QColor &colour)
{
    m_textColour = colour;
    update();
}

void DayCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    p.setPen(QColor(128, 128, 160));
    // The border is drawn one pixel inside the right and bottom edges so that it stays within the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_text.isEmpty())
        return;
    const QFont f = paintFont();
    p.setFont(f);
    // An invalid, default-constructed text colour means the palette's colour; the window sets red
    // only for the Saturday and Sunday columns.
    QColor ink = m_textColour.isValid() ? m_textColour : palette().color(QPalette::WindowText);
    p.setPen(ink);
    const QStringList lines = m_text.split('\n');
    const QFontMetrics fm(f);
    // With a cell 56 high and 112 wide, each line gets (56 - 4) / 3 = 17 pixels, at y = 2, 19 and
    // 36, and is 104 pixels wide.
    const int lineHeight = (height() - 4) / 3;
    // Lines past the third are not drawn, and each line that is drawn is elided to the cell's
    // width.
    for (int i = 0; i < lines.size() && i < 3; ++i) {
        const QRect r(4, 2 + i * lineHeight, width() - 8, lineHeight);
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(lines.at(i), Qt::ElideRight, r.width()));
    }
}

QFont DayCell::paintFont() const
{
    QFont f = font();
    f.setBold(m_bold);
    return f;
}

QString DayCell::shownToolTip() const
{
    // Uses the same bold font and the same 8-pixel margin as paintEvent, so a line is listed
    // exactly when the painter elides it.
    const QFontMetrics fm(paintFont());
    const int room = width() - 8;
    QStringList cut;
    const QStringList lines = m_text.split('\n');
    // Starts at the second line, because the day number always fits, and stops at the third
    // because no later line is drawn.
    for (int i = 1; i < lines.size() && i < 3; ++i)
        if (fm.horizontalAdvance(lines.at(i)) > room)
            cut << lines.at(i).trimmed();
    // The cell's own tooltip, which FillMonth sets, comes last, so a day with both shows the cut
    // text first and then the hint.
    if (!toolTip().isEmpty())
        cut << toolTip();
    return cut.join('\n');
}

bool DayCell::event(QEvent *event)
{
    // Handles the tooltip event itself and returns true, so Qt never shows the plain toolTip(); an
    // empty text hides any tooltip still showing.
    if (event->type() == QEvent::ToolTip) {
        const QString text = shownToolTip();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

// A menu opened over the cell (its day menu) borrows the focus and gives it
// back: the cell keeps its mark meanwhile.
void DayCell::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Skipping the popup's return of the focus keeps the window from saving the pink ground as the
    // cell's own.
    if (event->reason() != Qt::PopupFocusReason)
        emit focusGained(this);
}

void DayCell::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason)
        emit focusLost(this);
}

void DayCell::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Only the right button is reported, in global coordinates so that QMenu::exec can use them.
    if (event->button() == Qt::RightButton)
        emit rightPressed(this, event->globalPosition().toPoint());
}

void DayCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // Only left double clicks are reported; the window then ignores days outside the month and
    // days that are not bold.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(this);
}

// ---- MonthCalendarWindow ---------------------------------------------------

MonthCalendarWindow::MonthCalendarWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Calendar"));
    setWindowTitle(QStringLiteral("日历"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowGround);
    setPalette(pal);

    // Sets both Text (for the line edits) and WindowText (for the labels), so one helper serves
    // the boxes and the headers.
    auto redText = [](QWidget *w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Text, kRed);
        p.setColor(QPalette::WindowText, kRed);
        w->setPalette(p);
    };

    auto *yearCaption = new QLabel(QStringLiteral("年份："), this);
    yearCaption->setObjectName(QStringLiteral("LBL7"));
    auto *monthCaption = new QLabel(QStringLiteral("月份："), this);
    monthCaption->setObjectName(QStringLiteral("LBL8"));
    m_yearBox = new QLineEdit(this);
    m_yearBox->setObjectName(QStringLiteral("Txt42"));
    m_monthBox = new QLineEdit(this);
    m_monthBox->setObjectName(QStringLiteral("Txt43"));
    // The boxes only echo the bars, yet the date of a clicked cell is read back from their text.
    for (QLineEdit *box : {m_yearBox, m_monthBox}) {
        box->setReadOnly(true);
        box->setFixedWidth(52);
        box->setAlignment(Qt::AlignCenter);
        redText(box);
    }
    m_yearBar = new QScrollBar(Qt::Horizontal, this);
    m_yearBar->setObjectName(QStringLiteral("Scrl0"));
    // Offers only the whole years the lunar table covers; setValue clamps any value outside the
    // range to the nearest end.
    m_yearBar->setRange(MonthCalendarFirstYear(), MonthCalendarLastYear());
    m_yearBar->setSingleStep(1);
    m_yearBar->setPageStep(10);
    m_monthBar = new QScrollBar(Qt::Horizontal, this);
    m_monthBar->setObjectName(QStringLiteral("Scrl1"));
    m_monthBar->setRange(1, 12);
    m_monthBar->setSingleStep(1);
    m_monthBar->setPageStep(3);
    for (QScrollBar *bar : {m_yearBar, m_monthBar}) {
        bar->setFixedWidth(330);
        bar->setFocusPolicy(Qt::StrongFocus);
    }
    connect(m_yearBar, &QScrollBar::valueChanged, this, [this] { Scrl_Change(0); });
    connect(m_monthBar, &QScrollBar::valueChanged, this, [this] { Scrl_Change(1); });

    auto *todayCaption = new QLabel(QStringLiteral("今天的农历日期是："), this);
    todayCaption->setObjectName(QStringLiteral("LBL10"));
    m_todayLabel = new QLabel(this);
    m_todayLabel->setObjectName(QStringLiteral("LBL9"));
    m_todayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    {
        QPalette p = m_todayLabel->palette();
        p.setColor(QPalette::WindowText, kBlue);
        m_todayLabel->setPalette(p);
    }

    auto *bars = new QGridLayout;
    bars->setHorizontalSpacing(6);
    bars->setVerticalSpacing(4);
    bars->addWidget(yearCaption, 0, 0);
    bars->addWidget(m_yearBox, 0, 1);
    bars->addWidget(m_yearBar, 0, 2);
    bars->addWidget(monthCaption, 1, 0);
    bars->addWidget(m_monthBox, 1, 1);
    bars->addWidget(m_monthBar, 1, 2);
    auto *today = new QVBoxLayout;
    today->setSpacing(2);
    today->addWidget(todayCaption, 0, Qt::AlignRight);
    today->addWidget(m_todayLabel, 0, Qt::AlignRight);
    auto *top = new QHBoxLayout;
    top->addLayout(bars);
    top->addStretch(1);
    top->addLayout(today);

    auto *days = new QGridLayout;
    days->setSpacing(0);
    static const char *weekdays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int c = 0; c < 7; ++c) {
        auto *header = new QLabel(QString::fromUtf8(weekdays[c]), this);
        header->setObjectName(QStringLiteral("LBL%1").arg(c));
        header->setAlignment(Qt::AlignCenter);
        if (c >= 5)
            redText(header);
        days->addWidget(header, 0, c);
    }
    // Cell i sits at row 1 + i / 7 and column i % 7, with row 0 holding the headers. For example,
    // cell 12 lands at row 2, column 5, a Saturday.
    for (int i = 0; i < kMonthCells; ++i) {
        auto *cell = new DayCell(i, this);
        if (i % 7 >= 5)
            cell->setTextColour(kRed);
        connect(cell, &DayCell::focusGained, this, &MonthCalendarWindow::onFocusGained);
        connect(cell, &DayCell::focusLost, this, &MonthCalendarWindow::onFocusLost);
        connect(cell, &DayCell::rightPressed, this, &MonthCalendarWindow::onRightPressed);
        connect(cell, &DayCell::doubleClicked, this, &MonthCalendarWindow::onDoubleClicked);
        days->addWidget(cell, 1 + i / 7, i % 7);
        m_cells << cell;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addLayout(days);
    // SetFixedSize makes the window follow its contents' size, so adjustSize fits it exactly.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A saved note refills the shown month through the year path, which rewrites the year box with
    // the same text.
    connect(DayNoteEvents::instance(), &DayNoteEvents::notesChanged, this, [this] { Scrl_Change(0); });
}

MonthCalendarWindow::~MonthCalendarWindow()
{
    // The cells lose the focus while the window's widgets are taken down,
    // after this object's members are gone.
    for (DayCell *cell : std::as_const(m_cells))
        cell->disconnect(this);
}

int MonthCalendarWindow::year() const
{
    return m_yearBar->value();
}

int MonthCalendarWindow::month() const
{
    return m_monthBar->value();
}

void MonthCalendarWindow::openAtToday()
{
    const QDate today = platform::now().date();
    const int oldYear = m_yearBar->value();
    const int oldMonth = m_monthBar->value();
    // With the year bar off, its change only writes the year box; the month
    // bar's change then fills the month once.
    m_yearBar->setEnabled(false);
    m_yearBar->setValue(today.year()); // a year outside the table lands on its nearest end
    m_yearBar->setEnabled(true);
    m_monthBar->setValue(today.month());
    // setValue emits valueChanged only when the value changes, so an unchanged bar needs its box
    // written, or the month filled, here. Same year and a new month: the month bar's signal fills.
    // A new year and the same month: the fill happens below.
    if (m_yearBar->value() == oldYear)
        m_yearBox->setText(QString::number(m_yearBar->value()));
    if (m_monthBar->value() == oldMonth) {
        m_monthBox->setText(QString::number(m_monthBar->value()));
        FillMonth(m_yearBar->value(), m_monthBar->value());
    }
    // The today text follows today's date, whatever month is shown.
    m_todayLabel->setText(LunarDateText(today));
    adjustSize();
}

void MonthCalendarWindow::Scrl_Change(int index)
{
    if (index == 0)
        m_yearBox->setText(QString::number(m_yearBar->value()));
    else
        m_monthBox->setText(QString::number(m_monthBar->value()));
    // While the year bar is disabled, as in openAtToday, the month is not filled yet, because the
    // month bar still holds its old value.
    if (m_yearBar->isEnabled())
        FillMonth(m_yearBar->value(), m_monthBar->value());
}

void MonthCalendarWindow::FillMonth(int year, int month)
{
    // All 42 contents are built before any cell changes.
    const QList<DayCellContent> contents = BuildMonthCells(year, month, platform::now().date());
    // Only the cell that shows the focus mark now stays pink; the remembered
    // focus cell of an inactive window takes its new ground at once.
    DayCell *focused = m_markedCell.data();
    for (int i = 0; i < kMonthCells; ++i) {
        DayCell *cell = m_cells.at(i);
        const DayCellContent &c = contents.at(i);
        cell->setText(c.text);
        cell->setToolTip(c.toolTip);
        cell->setBold(c.bold);
        cell->setDate(c.date);
        cell->setEnabled(c.inMonth);
        // Days outside the month get light grey, today gets darker grey, and every other day gets
        // white.
        const QColor ground = !c.inMonth ? outsideColour() : (c.today ? todayColour() : whiteColour());
        // The marked cell stays pink, and its new ground goes to m_focusKept for onFocusLost to
        // restore. A marked cell that this pass disables takes its ground at once.
        if (cell == focused && cell->isEnabled()) {
            m_focusKept = ground; // stays pink until it loses the focus
        } else {
            cell->setBackground(ground);
        }
    }
}

void MonthCalendarWindow::onFocusGained(DayCell *cell)
{
    // Saves the ground before painting pink so onFocusLost can restore it. One saved colour is
    // enough because only one cell holds the focus.
    m_focusKept = cell->background();
    cell->setBackground(focusColour());
    m_markedCell = cell;
}

void MonthCalendarWindow::onFocusLost(DayCell *cell)
{
    // An invalid m_focusKept, meaning nothing has been saved yet, leaves the ground unchanged.
    if (m_focusKept.isValid())
        cell->setBackground(m_focusKept);
    // Only the marked cell's own focus loss clears the mark.
    if (m_markedCell == cell)
        m_markedCell = nullptr;
}

void MonthCalendarWindow::onRightPressed(DayCell *cell, const QPoint &globalPos)
{
    // Days outside the month open no menu.
    if (!cell->isEnabled())
        return;
    // The cell keeps the focus and its mark while the menu is open: a cell
    // has no menu of its own that would have to be kept away, and disabling
    // the focused cell would hand the focus to the next day.
    SetCalMemCell(cell);
    // Uses a menu set through SetCalMemMenu if there is one. Otherwise it uses this window's child
    // named M_CalMemSet, which is made on first use and found by name after that.
    QMenu *menu = g_hubMenu.data();
    if (!menu) {
        menu = findChild<QMenu *>(QStringLiteral("M_CalMemSet"));
        if (!menu)
            menu = CreateCalMemMenu(this);
    }
    // exec blocks until the menu closes; the chosen item finds the cell through CalMemCell.
    menu->exec(globalPos);
}

void MonthCalendarWindow::onDoubleClicked(DayCell *cell)
{
    if (!cell->isEnabled() || !cell->isBold())
        return;
    // Builds the date from the two boxes and the cell's first line. For example, a first line of
    // 15 gives the 15th of the month shown in the boxes.
    const QDate day(m_yearBox->text().toInt(), m_monthBox->text().toInt(),
                    cell->text().section('\n', 0, 0).toInt());
    // A connected receiver takes the day and nothing else happens. The fallbacks below do not pass
    // the day on.
    if (isSignalConnected(QMetaMethod::fromSignal(&MonthCalendarWindow::workLogRequested))) {
        emit workLogRequested(day);
        return;
    }
    // The work-log program opens records only by ID; its list shows the day's
    // work. Started through the main window, its card reloads when it ends.
    if (MainWindow *mf = MF()) {
        mf->launchCardTool(3);
        return;
    }
    const QString program = ProgramPath(QStringLiteral("MosvelWorklog.exe"));
    // Nothing happens when the program file does not exist.
    if (QFileInfo::exists(program))
        platform::startProgram(program);
}

MonthCalendarWindow *ShowMonthCalendar()
{
    // Only a new window is moved to today; an existing one comes to the front with its current
    // month.
    if (!g_window) {
        g_window = new MonthCalendarWindow;
        g_window->openAtToday();
    }
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return g_window.data();
}

MonthCalendarWindow *CurrentMonthCalendar()
{
    return g_window.data();
}

// ---- the day menu ----------------------------------------------------------

QMenu *CreateCalMemMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // onRightPressed looks this name up with findChild; the parent deletes the menu.
    menu->setObjectName(QStringLiteral("M_CalMemSet"));
    QAction *item = menu->addAction(QStringLiteral("设日历备注(如亲友生日)"));
    item->setObjectName(QStringLiteral("mSetCalMem"));
    // The action takes no day argument; mSetCalMem_Click finds the day through CalMemCell.
    QObject::connect(item, &QAction::triggered, menu, [] { mSetCalMem_Click(); });
    return menu;
}

void SetCalMemMenu(QMenu *menu)
{
    g_hubMenu = menu;
}

DayCell *CalMemCell()
{
    return g_calMemCell.data();
}

void SetCalMemCell(DayCell *cell)
{
    g_calMemCell = cell;
}

void mSetCalMem_Click()
{
    DayCell *cell = CalMemCell();
    // Returns when no cell was recorded or the recorded cell has been deleted.
    if (!cell)
        return;
    auto *window = qobject_cast<MonthCalendarWindow *>(cell->window());
    if (!window)
        return;
    const QStringList lines = cell->text().split('\n');
    // A first line that is not a number gives day 0, an invalid date, and so no editor opens.
    const QDate day(window->yearBox()->text().toInt(), window->monthBox()->text().toInt(),
                    lines.value(0).toInt());
    if (!day.isValid())
        return;
    // Passes the second line, the lunar month and day, to the editor; value() gives an empty
    // string when the cell has only one line.
    OpenDayNoteEditor(GregorianNoteKey(day), lines.value(1));
}

} // namespace mosvel::hub
