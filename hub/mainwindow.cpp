#include "mainwindow.h"

#include "calculator.h"
#include "calendarcard.h"
#include "cardlists.h"
#include "docking.h"
#include "hubstate.h"
#include "imagebutton.h"
#include "lineslabel.h"
#include "monthcalendar.h"
#include "popmenu.h"
#include "reminders.h"
#include "skins.h"
#include "stacking.h"
#include "toolstop.h"
#include "tray.h"

#include "common/about.h"
#include "common/database.h"
#include "common/editorclose.h"
#include "common/helpers.h"
#include "common/hubwindows.h"
#include "common/messages.h"
#include "common/pictures.h"
#include "common/placement.h"
#include "common/settings.h"
#include "common/startup.h"
#include "common/waits.h"
#include "common/windowmoves.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/instancelock.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/sqldb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace mosvel::hub {

namespace {
// The front tick's steps of 50 ms: every 5 s, when the clock and CPU lines are
// refreshed anyway; the idle hub wakes for nothing in between.
constexpr int kSetFrontStepsPerTick = 100;
} // namespace

namespace {
MainWindow *g_mainWindow = nullptr;

// The suite's Chinese face has "℃" in its table but draws it as a blank, so
// the weather and CPU lines lost their unit. A face that draws the sign comes
// first; the Chinese face follows for every character that face lacks.
void drawDegreeSign(QLabel *label)
{
    QFont f = label->font();
    f.setFamilies({QStringLiteral("DejaVu Sans"), f.family()});
    label->setFont(f);
}
std::unique_ptr<platform::InstanceLock> g_instanceLock;

// Geometry in twips as the window was designed; converted once here.
QRect px(int l, int t, int w, int h)
{
    return {TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(w), TwipsToPixels(h)};
}

constexpr int kWidthTwips = 3940;
constexpr int kHeightTwips = 5820;

struct CardTool {
    const char *exe;
    const char *tooltip;
};
// Card buttons 1..7: the tool file each starts and its tooltip.
const CardTool kCardTools[8] = {
    {nullptr, nullptr},
    {"MosvelTimer.exe", "定时设置"},
    {"MosvelContacts.exe", "通讯录"},
    {"MosvelWorklog.exe", "工作记录"},
    {"MosvelNotes.exe", "便笺"},
    {nullptr, "计算器"},
    {"MosvelLookup.exe", "Mosvel便民查询"},
    {nullptr, "农历"},
};

const QString kCardSetting = QStringLiteral("主窗口卡片编号");
const QString kPlacementName = QStringLiteral("主窗口");

const char *kCardSheet =
    "QTableWidget { background: #fafbfe; border: none; font-size: 12px; color: #1b2540;"
    "  gridline-color: #e3e8f2; selection-background-color: #ffd9b0; selection-color: #1b2540; }"
    "QHeaderView::section { background: #e6edf9; color: #1c2c5c; border: none;"
    "  border-right: 1px solid #cfd8ea; border-bottom: 1px solid #cfd8ea; padding: 2px 3px; font-size: 12px; }"
    "QScrollBar:vertical { width: 8px; background: #eef2f9; }"
    "QScrollBar::handle:vertical { background: #b8c4dc; border-radius: 3px; min-height: 20px; }"
    "QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }"
    "QScrollBar:horizontal { height: 8px; background: #eef2f9; }"
    "QScrollBar::handle:horizontal { background: #b8c4dc; border-radius: 3px; min-width: 20px; }";
} // namespace

MainWindowServices &MainServices()
{
    static MainWindowServices s;
    return s;
}

MainWindow *MF()
{
    return g_mainWindow;
}

const QStringList &ToolsStoppedAtExit()
{
    static const QStringList tools = {
        "MosvelTimer.exe", "MosvelContacts.exe", "MosvelLookup.exe", "MosvelWorklog.exe", "MosvelNotes.exe",
        "MosvelProjects.exe", "MosvelImaging.exe", "MosvelSnapshot.exe", "MosvelRename.exe",
    };
    return tools;
}

namespace {
// One try at the hub's lock in the data folder: what stands in its way
// ("" when it could be tried), else the lock's answer. Held in
// g_instanceLock when taken.
struct HubLockTry {
    QString path;
    QString problem;
    platform::InstanceLock::Result result = platform::InstanceLock::Result::Failed;
};

HubLockTry tryHubLock()
{
    HubLockTry t;
    t.path = platform::dataFile(QStringLiteral("MosvelAssistant.lock"));
    // A pipe planted at the lock's name would hold the start for good.
    t.problem = LockFileProblem(t.path);
    if (!t.problem.isEmpty())
        return t;
    // A lock is stale only when the process that took it is gone.
    auto lock = std::make_unique<platform::InstanceLock>(t.path);
    t.result = lock->tryLock();
    if (t.result == platform::InstanceLock::Result::Taken)
        g_instanceLock = std::move(lock);
    return t;
}
} // namespace

bool TakeSingleInstanceQuietly()
{
    if (g_instanceLock && g_instanceLock->isLocked())
        return true;
    return tryHubLock().result == platform::InstanceLock::Result::Taken;
}

bool CheckSingleInstance()
{
    static bool cleaned = false;
    if (g_instanceLock && g_instanceLock->isLocked()) {
        // Taken quietly before the application started: the copies a killed
        // save left are cleared once, as after a lock taken here.
        if (!std::exchange(cleaned, true))
            RemoveStaleCopies();
        return true;
    }
    const HubLockTry t = tryHubLock();
    if (!t.problem.isEmpty()) {
        MsgBox(t.problem, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    if (t.result == platform::InstanceLock::Result::HeldByAnother) {
        SayAlreadyRunning();
        return false;
    }
    if (t.result != platform::InstanceLock::Result::Taken) {
        MsgBox(LockFailureText(t.path, t.result), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    cleaned = true;
    RemoveStaleCopies();
    return true;
}

void UpgradeNotesTable()
{
    // Notes written before the hub knew MTime get the start time, once.
    if (!FieldExists(QStringLiteral("便笺"), QStringLiteral("MTime")))
        AddFilledField(CurrentDb(), QStringLiteral("便笺"), QStringLiteral("MTime"), QStringLiteral("DATE"),
                       QStringLiteral("?"), {DateTimeText(platform::now())});
}

void ReleaseSingleInstance()
{
    g_instanceLock.reset();
}

namespace {
// The picture buttons: index, place and size in twips, and their skin
// files (normal;hover;pressed).
struct ButtonDesign {
    int index, l, t, w, h;
    const char *tag;
};
const ButtonDesign kButtons[] = {
    {0, 3645, 105, 150, 150, "CLOSE1.gif;CLOSE2.gif;CLOSE3.gif"},
    {1, 60, 1425, 405, 450, "BIMG1.gif;BIMG1_1.gif;BIMG1_2.gif"},
    {2, 60, 1980, 405, 450, "BIMG2.gif;BIMG2_1.gif;BIMG2_2.gif"},
    {3, 60, 2535, 405, 450, "BIMG3.gif;BIMG3_1.gif;BIMG3_2.gif"},
    {4, 60, 3075, 405, 450, "BIMG4.gif;BIMG4_1.gif;BIMG4_2.gif"},
    {5, 60, 3630, 405, 450, "BIMG5.gif;BIMG5_1.gif;BIMG5_2.gif"},
    {6, 60, 4185, 405, 450, "BIMG6.gif;BIMG6_1.gif;BIMG6_2.gif"},
    {7, 60, 4740, 405, 450, "BIMG7.gif;BIMG7_1.gif;BIMG7_2.gif"},
    {10, 90, 360, 345, 345, "Set.gif;Set1.gif;Set2.gif"},
};

QString backgroundFile()
{
    return platform::programFile(QStringLiteral("PIC/MFBack.png"));
}
} // namespace

QStringList StartPictures()
{
    QStringList files;
    for (const auto &d : kButtons)
        files << SkinFileFromTag(QString::fromUtf8(d.tag), 0, SkinFolder());
    files << TrayIconFile() << backgroundFile();
    files.removeAll(QString());
    return files;
}

MainWindow::MainWindow(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    g_mainWindow = this;
    setWindowTitle(kMainCaption);
    setObjectName(QStringLiteral("MF"));
    setMouseTracking(true);
    setAttribute(Qt::WA_QuitOnClose, false);
    m_endProgram = [] { std::exit(0); };

    SetFront.setInterval(kSetFrontStepsPerTick * 50);
    DockSlide.setInterval(50);
    connect(&DockSlide, &QTimer::timeout, this, [this] {
        if (!SetFront.isActive() || m_awaitingMap
            || !DockMainWindow(this, DockStepOf(width() * kTwipsPerPixel), DockStepOf(height() * kTwipsPerPixel),
                               ForceShow))
            DockSlide.stop();
    });
    TSR.setInterval(5000);
    // The reminder check shares the 5 s beat with the other ticks: a due
    // reminder shows within 5 s (a 6 s tick of its own woke the hub apart
    // from every other one).
    WTM.setInterval(kBeatMs);
    TCom.setInterval(10);
    TInButton.setInterval(200);
    InSearch.setInterval(100);
    connect(&SetFront, &BeatTimer::timeout, this, &MainWindow::SetFront_Timer);
    connect(&TSR, &BeatTimer::timeout, this, &MainWindow::TSR_Timer);
    connect(&WTM, &BeatTimer::timeout, this, &MainWindow::WTM_Timer);
    connect(&TCom, &QTimer::timeout, this, &MainWindow::TCom_Timer);
    connect(&TInButton, &QTimer::timeout, this, &MainWindow::TInButton_Timer);
    connect(&InSearch, &QTimer::timeout, this, &MainWindow::InSearch_Timer);

    SetSkinHoverTimer(&TInButton, this);
    m_ownWindows = new OwnWindowsAbove(this);
    // The snap back to the stored placement is for returning from the hub's
    // own windows; a user coming from another program finds the window where
    // it was left (dragged away, or slid out at its edge).
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *now) {
        const bool fromOwnWindow = m_focusInOwnWindow;
        m_focusInOwnWindow = now && now != windowHandle();
        if (now && now == windowHandle() && fromOwnWindow && m_loaded && !m_leaving)
            ResizeMF();
    });
    watchScreens();
    buildControls();
    buildCards();
    m_background = LoadPicture(backgroundFile());
    if (m_background.isNull())
        m_background = LoadPicture(QStringLiteral(":/design/MFBack.png"));
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
}

MainWindow::~MainWindow()
{
    SetReminderTimerSwitch(nullptr);
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

ImageButton *MainWindow::Com(int index) const
{
    return (index >= 0 && index < int(m_com.size())) ? m_com[index] : nullptr;
}

void MainWindow::buildControls()
{
    // The banner picture first, so every other control lies above it. The
    // banner is drawn with the window's background picture, so this one
    // stays hidden: shown, it held nothing yet was painted again under the
    // clock line every 5 s. A press on its place reaches the window, which
    // drags itself as the picture did.
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(px(45, 300, 3810, 1005));
    m_image1->hide();

    m_title = new QLabel(kMainCaption, this);
    m_title->setObjectName(QStringLiteral("Title"));
    m_title->move(px(90, 90, 0, 0).topLeft());
    m_title->setStyleSheet(QStringLiteral("color: #e9efff; font-size: 11px; font-weight: bold;"));
    m_title->adjustSize();
    m_title->installEventFilter(this);

    for (const auto &d : kButtons) {
        auto *b = new ImageButton(d.index, this);
        b->setObjectName(QStringLiteral("Com%1").arg(d.index));
        b->setGeometry(px(d.l, d.t, d.w, d.h));
        b->setTag(QString::fromUtf8(d.tag));
        b->setCardMark(d.index >= 1 && d.index <= 7 ? 1 : 0);
        if (d.index >= 1 && d.index <= 7)
            b->setToolTip(QString::fromUtf8(kCardTools[d.index].tooltip));
        ShowSkinNormal(b);
        // Without its skin file the button shows the design picture.
        if (b->shownFile().isEmpty())
            b->setPixmap(LoadPicture(QStringLiteral(":/design/") + b->tag().section(';', 0, 0)));
        connect(b, &ImageButton::MouseDown, this, &MainWindow::comMouseDown);
        connect(b, &ImageButton::MouseUp, this, &MainWindow::comMouseUp);
        connect(b, &ImageButton::MouseMove, this, &MainWindow::comMouseMove);
        connect(b, &ImageButton::Click, this, &MainWindow::Com_Click);
        m_com[d.index] = b;
    }

    // Weather pictures, then the three information lines.
    m_fw[0] = new QLabel(this);
    m_fw[0]->setGeometry(px(2160, 315, 600, 600));
    m_fw[1] = new QLabel(this);
    m_fw[1]->setGeometry(px(3150, 315, 600, 600));
    for (QLabel *f : m_fw) {
        f->setScaledContents(true);
        f->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QRect lfwGeometry[3] = {px(2145, 480, 1650, 825), px(90, 735, 1800, 540), px(450, 525, 1605, 180)};
    for (int i = 0; i < 3; ++i) {
        // The clock and CPU lines are refreshed every few seconds: drawn
        // from lines laid out once. Dates, festival names and temperatures,
        // never markup.
        QLabel *l = i == 0 ? new QLabel(this) : new LinesLabel(this);
        if (i != 0)
            l->setTextFormat(Qt::PlainText);
        l->setObjectName(QStringLiteral("LFW%1").arg(i));
        l->setGeometry(lfwGeometry[i]);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setStyleSheet(QStringLiteral("font-size: 11px;"));
        if (i != 1)
            drawDegreeSign(l);
        l->setMouseTracking(true);
        l->installEventFilter(this);
        m_lfw[i] = l;
        ShowSkinNormal(l);
    }
    m_lfw[0]->setWordWrap(false);
    // The weather's room: from the old label's left to the window's right
    // edge, from the pictures' top down to the cards.
    m_weatherRoom = QRect(QPoint(m_lfw[0]->x(), m_fw[0]->y()),
                          QPoint(TwipsToPixels(kWidthTwips) - 3, TwipsToPixels(1300) - 2));
    // The clock label holds three lines (date and time, lunar date,
    // festivals): as tall as three lines of its font, its bottom on the card
    // area, as wide as the banner allows before the weather pictures; the CPU
    // line sits above it.
    m_lfw[1]->ensurePolished(); // its style sheet sets the font
    const QFontMetrics fm(m_lfw[1]->font());
    const int clockHeight = 3 * fm.lineSpacing() + 2;
    const int cardTop = TwipsToPixels(1300);
    const int clockLeft = m_lfw[1]->x();
    m_lfw[1]->setWordWrap(false);
    m_lfw[1]->setGeometry(clockLeft, cardTop - clockHeight, m_fw[0]->x() - 2 - clockLeft, clockHeight);
    QRect cpu = m_lfw[2]->geometry();
    cpu.moveBottom(std::min(cpu.bottom(), m_lfw[1]->y() - 1));
    m_lfw[2]->setGeometry(cpu);
}

void MainWindow::buildCards()
{
    for (int card = 1; card <= 7; ++card) {
        auto *f = new QWidget(this);
        f->setObjectName(QStringLiteral("Frm%1").arg(card));
        f->setStyleSheet(QString::fromUtf8(kCardSheet));
        f->setAttribute(Qt::WA_StyledBackground);
        f->hide();
        m_frames[card] = f;
    }
}

RecordGrid *MainWindow::MSF(int card)
{
    if (card >= 1 && card <= 4)
        buildCard(card);
    return m_grids.at(card);
}

CalendarCard *MainWindow::calendarCard()
{
    buildCard(7);
    return m_calendar;
}

CalculatorCard *MainWindow::calculatorCard()
{
    buildCard(5);
    return m_calculator;
}

// The content of every card is built when first shown or asked for, and
// filled then once the cards are: at start only the card on screen is, so
// the tray icon is not kept waiting for cards no one sees yet.
void MainWindow::buildCard(int card)
{
    if (card >= 1 && card <= 4 && !m_grids[card])
        buildCardGrid(card);
    else if (card == 5 && !m_calculator)
        buildCalculatorCard();
    else if (card == 6 && !m_lookup)
        buildLookupCard();
    else if (card == 7 && !m_calendar)
        buildCalendarCard();
}

// The look-up card restores its last query from the settings as it is made.
void MainWindow::buildLookupCard()
{
    if (!MainServices().createLookupCard)
        return;
    QWidget *f = m_frames[6];
    m_lookup = MainServices().createLookupCard(f);
    m_lookup->setGeometry(0, 0, f->width(), f->height());
    m_lookup->show();
}

void MainWindow::buildCalculatorCard()
{
    QWidget *f = m_frames[5];
    m_calculator = new CalculatorCard(f);
    m_calculator->setGeometry(0, 0, f->width(), f->height());
    connect(m_calculator, &CalculatorCard::holdWindowRequested, this, [this](bool hold) {
        // A box's context menu keeps the window still; editing or leaving a box lets it dock again.
        if (hold)
            SetFront.stop();
        else if (!SetFront.isActive() && m_loaded && !m_leaving)
            SetFront.start();
    });
    m_calculator->show();
}

void MainWindow::buildCalendarCard()
{
    QWidget *f = m_frames[7];
    m_calendar = new CalendarCard(f);
    m_calendar->setGeometry(0, 0, f->width(), f->height());
    m_calendar->show();
    if (m_cardsFilled)
        m_calendar->FillCalendarCard();
}

void MainWindow::buildCardGrid(int card)
{
    QWidget *f = m_frames[card];
    auto *g = new RecordGrid(f);
    g->setObjectName(QStringLiteral("MSF%1").arg(card));
    g->setFrameShape(QFrame::NoFrame);
    g->setGeometry(0, 0, f->width(), f->height());
    connect(g, &RecordGrid::DblClick, this, [this, card] { MSF_DblClick(card); });
    connect(g, &RecordGrid::MouseDown, this, [this, g](int, int, double x, double y) {
        GridHeaderClick(this, g, x, y, 0);
    });
    g->show();
    m_grids[card] = g;
    if (m_cardsFilled)
        reloadCard(card);
}

void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_background.isNull()) {
        p.drawPixmap(rect(), m_background);
        return;
    }
    // Without the picture: a plain window in the same colours, corners keyed out.
    p.fillRect(rect(), QColor(255, 0, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(QColor(22, 44, 92));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(rect(), 9, 9);
}

// ---- start-up ---------------------------------------------------------------

bool MainWindow::Form_Load()
{
    ForceShow = false;
    if (!CheckSingleInstance())
        return false;
    InitGlobals();
    SetDelayExitFlag(&Hub().ExitRequested);

    UpgradeNotesTable();

    m_popMenu = new PopMenu();
    m_popMenu->Form_Load();
    connect(m_popMenu, &PopMenu::exitRequested, this, &MainWindow::Form_Unload);
    connect(m_popMenu, &PopMenu::weatherDisplayChanged, this, &MainWindow::setWeatherVisible);
    connect(m_popMenu, &PopMenu::holdMainWindow, this, [this](bool hold) {
        if (hold)
            SetFront.stop();
        else if (!m_leaving)
            SetFront.start();
    });

    PlaceAtFirstStart();
    ResizeMF();
    InitDisp();
    // Pure red is see-through (after the cards exist, so the mask is final).
    SetWindowColorKey(this, 0xFF, m_background.toImage());

    SetReminderTimerSwitch([this](bool on) {
        if (m_leaving)
            return;
        if (on)
            WTM.start();
        else if (!toolLaunchedFromCard()) // the tick still has to notice it end
            WTM.stop();
    });
    FindNextReminder();
    SetFront.start();
    // The shared beat's first tick comes seconds later: the clock and CPU
    // lines show from the start, as a first tick right away would show them.
    refreshLines();
    TSR.start();

    m_tray = new TrayIcon(this);
    m_tray->AddTrayIcon(this, m_popMenu->M_Set);
    m_loaded = true;
    return true;
}

void MainWindow::PlaceAtFirstStart()
{
    // Until the hub has once been left no place is kept: the card starts near
    // the top right corner, clear of the edges. Only the start puts it there,
    // and a change of the monitors or their scale before the user has moved
    // it; later activations leave a card the user moved where it is.
    if (!SettingValue(QStringLiteral("窗口参数：") + kPlacementName).isEmpty())
        return;
    // The primary monitor, where the user looks first; the card not shown
    // yet counts as standing on the monitor at the desktop's origin.
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        m_firstPlace = QPoint(g.right() - TwipsToPixels(kWidthTwips) - 40, g.top() + 60);
        move(*m_firstPlace);
    }
}

void MainWindow::ResizeMF()
{
    setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
    // A card kept on another (larger) screen comes back on this one, docked
    // at the edge it stood at or inside.
    // The kept place may carry no size (an old or hand-written value): the
    // card's own size counts.
    // With several monitors it comes back on the one it was kept on. A card
    // the user dropped on another monitor since stays there: the kept place
    // belongs to the other one, and the snap back would carry the card off
    // the monitor the user put it on.
    const QStringList kept = SettingValue(QStringLiteral("窗口参数：") + kPlacementName).split(';');
    const QList<QRect> monitors = MonitorsTwips();
    if (kept.size() >= 4 && !monitors.isEmpty()) {
        const QPoint keptTwips(roundHalfEvenToInt(kept[0].trimmed().toDouble()),
                               roundHalfEvenToInt(kept[1].trimmed().toDouble()));
        const QRect card(keptTwips, size() * kTwipsPerPixel);
        const QPoint back = CardBackOnDesktop(card, DockingDesktopNow(card.size()));
        const bool droppedElsewhere =
            m_loaded && MonitorHolding(WindowTwips(this), monitors) != MonitorHolding(QRect(back, card.size()), monitors);
        if (!droppedElsewhere)
            move(TwipsToPixels(back.x()), TwipsToPixels(back.y()));
    }
    for (int card = 1; card <= 7; ++card) {
        m_frames[card]->setGeometry(px(490, 1300, 3360, 4050));
        QWidget *content = card <= 4 ? static_cast<QWidget *>(m_grids[card])
                                     : card == 5 ? static_cast<QWidget *>(m_calculator)
                                     : card == 6 ? m_lookup
                                                 : static_cast<QWidget *>(m_calendar);
        if (content)
            content->setGeometry(0, 0, m_frames[card]->width(), m_frames[card]->height());
    }
}

void MainWindow::InitDisp()
{
    // Lists not built yet are filled when they are (MSF), the shown one below.
    m_cardsFilled = true;
    for (int card = 1; card <= 4; ++card)
        reloadCard(card);
    if (m_calendar)
        m_calendar->FillCalendarCard();
    // The look-up card restores its own last query ("查询记录") when it is
    // built.
    DispCurFrm(StartupCardNumber(SettingValue(kCardSetting)));
}

void MainWindow::DispCurFrm(int card)
{
    if (card <= 0 || card > 7)
        return;
    buildCard(card); // built and filled before it shows
    for (int i = 1; i <= 7; ++i)
        m_frames[i]->setVisible(i == card);
}

int MainWindow::shownCard() const
{
    for (int i = 1; i <= 7; ++i)
        if (m_frames[i]->isVisibleTo(const_cast<MainWindow *>(this)))
            return i;
    return 0;
}

// ---- buttons and cards --------------------------------------------------------

qint64 MainWindow::launchCardTool(int card, qint64 id)
{
    if (card < 1 || card > 4)
        return 0;
    // Only our own program file, by absolute path: no shell, no search path.
    const QString path = ProgramPath(QString::fromUtf8(kCardTools[card].exe));
    QStringList args;
    if (id >= 0)
        args << QString::number(id);
    const qint64 pid = platform::startProgram(path, args);
    switch (card) {
    case 1: Hub().TimersLaunched = true; break;
    case 2: Hub().ContactsLaunched = true; break;
    case 3: Hub().WorklogLaunched = true; break;
    case 4: Hub().NotesLaunched = true; break;
    }
    // The 6 s tick notices the tool end, reloads its card and searches again,
    // even when there was no reminder to wait for (a first timer being set up).
    if (!m_leaving && !WTM.isActive())
        WTM.start();
    return pid;
}

void MainWindow::raiseToTop()
{
    m_ownWindows->raiseMainWindow();
}

bool MainWindow::toolLaunchedFromCard() const
{
    const HubGlobals &g = Hub();
    return g.TimersLaunched || g.ContactsLaunched || g.WorklogLaunched || g.NotesLaunched;
}

void MainWindow::Com_Click(int index)
{
    switch (index) {
    case 0: {
        Hub().ExitRequested = true;
        m_askingExit = true;
        const MsgResult answer = MsgBox(kExitQuestion, MsgButtons::YesNo, MsgIcon::Question);
        m_askingExit = false;
        // A logout while the question showed is the answer too.
        if (answer == MsgResult::Yes || m_loggingOut)
            Form_Unload();
        else
            Hub().ExitRequested = false;
        break;
    }
    case 1:
    case 2:
    case 3:
    case 4:
        launchCardTool(index);
        break;
    case 6:
        platform::startProgram(ProgramPath(QStringLiteral("MosvelLookup.exe")));
        break;
    case 7:
        ShowMonthCalendar();
        break;
    case 10:
        if (m_popMenu) {
            const QRect g = m_com[10]->geometry();
            m_popMenu->M_Set->popup(mapToGlobal(QPoint(g.left(), g.top() + g.height())));
        }
        break;
    default:
        break;
    }
}

void MainWindow::comMouseDown(int index, int)
{
    ImageButton *b = Com(index);
    if (!b)
        return;
    if (b->cardMark() == 1) {
        if (Hub().CurrentCard > 0 && Com(Hub().CurrentCard))
            ShowSkinNormal(Com(Hub().CurrentCard));
        Hub().CurrentCard = index;
    }
    ShowSkinPressed(b);
}

void MainWindow::comMouseUp(int index, int)
{
    ImageButton *b = Com(index);
    if (b && b->cardMark() != 1)
        ShowSkinHover(b);
}

void MainWindow::comMouseMove(int index)
{
    ImageButton *b = Com(index);
    if (!b)
        return;
    const bool hasCard = index >= 1 && index <= 7;
    if (!hasCard || !m_frames[index]->isVisible()) {
        SkinHoverCheck();
        DispCurFrm(index);
    }
    SkinHoverEnter(b);
}

void MainWindow::MSF_DblClick(int card)
{
    RecordGrid *g = MSF(card);
    if (!g)
        return;
    qint64 id = 0;
    if (g->Row() >= g->FixedRows() && g->Row() < g->Rows())
        id = TagNumber(g->TextMatrix(g->Row(), 0));
    launchCardTool(card, id);
}

void MainWindow::lfwDoubleClick(int index)
{
    switch (index) {
    case 0: {
        const QString city = LookupValue(QStringLiteral("参数"), QStringLiteral("城市"), QStringLiteral("Var"),
                                         QStringLiteral("Con"))
                                 .toString();
        const QString host =
            platform::suiteSetting(QStringLiteral("Hub/WeatherSearchHost"), QStringLiteral("https://www.so.com"))
                .toString();
        // The city travels encoded, as a value of the query.
        OpenUrl(host + QStringLiteral("/q?gid=&cin=&sc=web&ch=w.uf&num=10&fil=1&w=")
                + QString::fromLatin1(QUrl::toPercentEncoding(city + QStringLiteral("天气"))));
        break;
    }
    case 1:
        ShowMonthCalendar();
        break;
    case 2:
        if (MainServices().showSettingsWindow)
            MainServices().showSettingsWindow();
        break;
    default:
        break;
    }
}

void MainWindow::placeWeather(const QString &text)
{
    QLabel *label = m_lfw[0];
    label->setText(text);
    // The banner's room right of the clock, above the cards: the text keeps
    // its lines whole (no wrapping, so "℃" stays on its line) and the
    // pictures stand in a column right of it, as large as the room allows.
    const QRect room(m_weatherRoom);
    const QFontMetrics fm(label->font());
    int textWidth = 0;
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    const QStringList lines = text.split(lineBreak);
    for (const QString &line : lines)
        textWidth = std::max(textWidth, fm.horizontalAdvance(line));
    const int textHeight = int(lines.size()) * fm.lineSpacing();
    const bool second = m_fw[1]->pixmap().isNull() == false;
    const int pictures = second ? 2 : 1;
    const int side = std::clamp(std::min(room.width() - textWidth - 4, room.height() / pictures), 16, 40);
    label->setGeometry(room.left(), room.top() + std::max(0, (room.height() - textHeight) / 2), textWidth + 2,
                       std::min(textHeight + 2, room.height()));
    const int picLeft = std::min(label->geometry().right() + 2, room.right() - side);
    const int picTop = room.top() + std::max(0, (room.height() - pictures * side) / 2);
    m_fw[0]->setGeometry(picLeft, picTop, side, side);
    m_fw[1]->setGeometry(picLeft, picTop + side, side, side);
}

void MainWindow::setWeatherVisible(bool visible)
{
    m_lfw[0]->setVisible(visible);
    m_fw[0]->setVisible(visible);
    m_fw[1]->setVisible(visible);
}

void MainWindow::reloadCard(int card)
{
    if (card < 1 || card > 4 || !m_grids[card])
        return; // a list not built yet is filled when it is
    switch (card) {
    case 1: FillRemindersCard(m_grids[1]); break;
    case 2: FillContactsCard(m_grids[2]); break;
    case 3: FillTodayWork(m_grids[3]); break;
    case 4: FillNotesCard(m_grids[4]); break;
    default: break;
    }
}

// ---- window events -------------------------------------------------------------

void MainWindow::mousePressEvent(QMouseEvent *e)
{
    DragWindow(this, VbButton(e->button()));
}

void MainWindow::mouseMoveEvent(QMouseEvent *)
{
    ForceShow = false;
}

void MainWindow::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    if (slidAway() && m_loaded)
        refreshLines();
    startDocking();
}

void MainWindow::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    startDocking();
}

void MainWindow::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    if (m_awaitingMap) {
        // The hub's own moves say where the window belongs; what the window
        // system reports before the map may be the frame's first spot.
        if (!e->spontaneous())
            m_placedAt = pos();
        return;
    }
    startDocking();
}

void MainWindow::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (e->spontaneous())
        return;
    // A window manager reparents the window into a new frame, which stands
    // at (0,0) until it is moved to the window's place. When the program
    // asks for its position in that moment it reads (0,0), and no later
    // event corrects it: the docking would take the window for one pushed
    // into the top left corner and hide it there. So the position set now
    // is kept and checked once the window is mapped.
    m_placedAt = pos();
    m_awaitingMap = true;
    if (QWindow *w = windowHandle()) {
        w->installEventFilter(this);
        // After Qt has taken the window system's size on the new monitor.
        connect(w, &QWindow::screenChanged, this, &MainWindow::keepSizeOnItsMonitor,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

void MainWindow::keepSizeOnItsMonitor()
{
    const QSize own(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
    if (size() == own)
        return;
    resize(own);
    // The see-through shape was made in the other monitor's pixels: made
    // again (cleared first, since in Qt's units it is the same).
    clearMask();
    SetWindowColorKey(this, 0xFF, m_background.toImage());
    startDocking();
}

void MainWindow::watchScreens()
{
    // A monitor added, taken away or resized: once the window system (and
    // its window manager, which may move the card itself) has settled, the
    // card comes back wholly onto a monitor that is there, or docked at an
    // edge of the desktop.
    m_screensSettle.setSingleShot(true);
    m_screensSettle.setInterval(500);
    connect(&m_screensSettle, &QTimer::timeout, this, &MainWindow::cardBackOnDesktop);
    auto watch = [this](QScreen *s) {
        connect(s, &QScreen::geometryChanged, &m_screensSettle, qOverload<>(&QTimer::start));
        // Once Qt has taken the new scale everywhere.
        connect(s, &QScreen::logicalDotsPerInchChanged, this, &MainWindow::keepPlaceAtNewScale, Qt::QueuedConnection);
    };
    for (QScreen *s : QGuiApplication::screens())
        watch(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [this, watch](QScreen *s) {
        watch(s);
        m_screensSettle.start();
    });
    connect(qApp, &QGuiApplication::screenRemoved, &m_screensSettle, qOverload<>(&QTimer::start));
}

void MainWindow::cardBackOnDesktop()
{
    if (!m_loaded || m_leaving || m_awaitingMap || !isVisible())
        return;
    // A card the user has not moved takes the first start's place on the
    // monitors as they are now.
    if (m_firstPlace && pos() == *m_firstPlace) {
        PlaceAtFirstStart();
        startDocking();
        return;
    }
    const QRect card = WindowTwips(this);
    const QPoint back = CardBackOnDesktop(card, DockingDesktopNow(card.size()));
    if (back != card.topLeft())
        move(TwipsToPixels(back.x()), TwipsToPixels(back.y()));
    startDocking();
}

void MainWindow::keepPlaceAtNewScale()
{
    if (m_leaving || !isVisible())
        return;
    // Qt keeps the card's place and size in its own units across a change
    // of scale, while the window system keeps the card's pixels: the card
    // shows cut (or with an empty margin), and Qt's place for it may lie past
    // the screen's edge, where the docking would take it for one docked
    // there. A card the user has not moved takes the first start's place at
    // the new scale; any other keeps its spot on the screen and takes its
    // size there (Qt hands a size on only when it changes in its own units,
    // so it is handed on again).
    if (m_firstPlace && pos() == *m_firstPlace)
        PlaceAtFirstStart();
    else if (QWindow *w = windowHandle())
        w->resize(w->size());
}

void MainWindow::settlePlacementAfterMap()
{
    m_awaitingMap = false;
    if (pos() != m_placedAt)
        move(m_placedAt);
    startDocking();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Expose && m_awaitingMap && watched == windowHandle() && windowHandle()->isExposed())
        settlePlacementAfterMap();
    if (e->type() == QEvent::MouseButtonPress && watched == m_title) {
        DragWindow(this, VbButton(static_cast<QMouseEvent *>(e)->button()));
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        if (watched != m_lfw[i])
            continue;
        if (e->type() == QEvent::MouseMove || e->type() == QEvent::Enter)
            SkinHoverEnter(m_lfw[i]);
        else if (e->type() == QEvent::MouseButtonDblClick)
            lfwDoubleClick(i);
    }
    return QWidget::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    // A close from the window manager (alt+F4) asks first, as the close button does.
    e->ignore();
    if (!m_leaving && !Hub().ExitRequested)
        Com_Click(0);
}

// ---- timers ----------------------------------------------------------------------

void MainWindow::startDocking()
{
    if (SetFront.isActive() && !m_awaitingMap && !DockSlide.isActive())
        DockSlide.start();
}

void MainWindow::settleDocking()
{
    // One step now, with the pointer as the window's enter and leave events
    // left it (no round trip to the window system); the 50 ms slide only
    // when the window has to move, so an idle tick costs no second wake-up.
    if (!SetFront.isActive() || m_awaitingMap || DockSlide.isActive())
        return;
    if (DockMainWindowStep(this, DockStepOf(width() * kTwipsPerPixel), DockStepOf(height() * kTwipsPerPixel),
                           ForceShow || underMouse()))
        DockSlide.start();
}

bool MainWindow::slidAway() const
{
    // Docked and hidden: only a strip at the screen's edge shows.
    // Partly off the monitor it stands on (a docked card only leaves the
    // desktop's edges).
    const QList<QRect> monitors = MonitorsTwips();
    const QRect g = WindowTwips(this);
    const int holding = MonitorHolding(g, monitors);
    return holding >= 0 && !monitors[holding].contains(g);
}

void MainWindow::refreshLines()
{
    if (!m_popMenu)
        return;
    const bool time = m_popMenu->mDispTime->isChecked();
    if (MainServices().showClockLabel)
        MainServices().showClockLabel(m_lfw[1], time);
    else
        ShowClockLabel(m_lfw[1], time);
    if (MainServices().showCpuTemperature)
        MainServices().showCpuTemperature(m_lfw[2], m_popMenu->mDispCPU->isChecked());
}

void MainWindow::SetFront_Timer()
{
    // Whatever the pointer's events missed, the docking settles at each tick.
    settleDocking();
    // The counters count 50 ms steps: one tick is kSetFrontStepsPerTick of them.
    const SetFrontActions a = SetFrontSteps(m_wtmTag, kSetFrontStepsPerTick);
    if (a.raise)
        raiseToTop();
    // A card slid away shows none of its lines: they are brought up to date
    // as it comes out (enterEvent), not repainted unseen every tick.
    if (a.refreshLines && !slidAway())
        refreshLines();
    if (a.remindWorkLog && MainServices().remindWorkLog)
        MainServices().remindWorkLog();
}

void MainWindow::TSR_Timer()
{
    if (TagNumber(m_tsrTag) == 0 && MainServices().checkForUpdate)
        MainServices().checkForUpdate(this, 40);
    const TsrActions a = TsrStep(m_tsrTag, [this] {
        // The weather lines show when a report came and the display is on.
        // The fetch hides them first, so they are shown once, after it, and
        // not shown and hidden again on every try: each try repainted the
        // banner and woke the painting threads while nothing changed.
        const bool displayOn = m_popMenu && m_popMenu->mDispFore->isChecked();
        if (!displayOn)
            setWeatherVisible(false);
        // Read once: a try comes every 20 s until a report arrives.
        if (!m_weatherCityRead) {
            m_weatherCity = LookupValue(QStringLiteral("参数"), QStringLiteral("城市"), QStringLiteral("Var"),
                                        QStringLiteral("Con"))
                                .toString();
            m_weatherCityRead = true;
        }
        const QString city = m_weatherCity;
        QString text;
        if (MainServices().showWeather)
            text = MainServices().showWeather(m_fw[0], m_fw[1], m_lfw[0], city);
        placeWeather(text);
        if (displayOn && !text.isEmpty())
            setWeatherVisible(true);
        return text;
    });
    if (a.stop)
        TSR.stop();
}

void MainWindow::restartWeather()
{
    forgetWeatherCity();
    if (!m_leaving)
        TSR.start();
}

void MainWindow::WTM_Timer()
{
    const WtmActions a = WtmStep(Hub(), [](const QString &exe) { return IsProcessRunning(exe); });
    if (a.reloadContacts)
        reloadCard(2);
    if (a.reloadNotes)
        reloadCard(4);
    if (a.reloadReminders) {
        reloadCard(1);
        FindNextReminder();
    } else if (a.reloadWork) {
        reloadCard(3);
        FindNextReminder();
    } else if (a.checkDue) {
        CheckReminderDue();
    }
    if (!ReminderTimerWanted() && !toolLaunchedFromCard())
        WTM.stop();
}

void MainWindow::TCom_Timer()
{
    TCom.stop();
    if (TagNumber(m_tcomTag) == 3 && MainServices().runLookup)
        MainServices().runLookup();
}

void MainWindow::TInButton_Timer()
{
    SkinHoverCheck();
}

void MainWindow::InSearch_Timer()
{
    if (m_searchLabel)
        m_searchLabel->setText(InSearchStep(m_searchLabel->text()));
}

// ---- exit -----------------------------------------------------------------------------

void MainWindow::UnloadOtherForms(std::function<void(QWidget *kept)> then, int rounds)
{
    // The tray icon is no window of the user's: it goes with the hub, at
    // the very end, and stays as long as the hub does. It is known by what
    // it is: a restarted notification area gives it a new window.
    const QPointer<QWidget> popMenu = m_popMenu;
    auto others = [this, popMenu] {
        QList<QPointer<QWidget>> windows = ClosableWindows({this, popMenu.data()});
        windows.removeIf([](const QPointer<QWidget> &w) { return IsSpecialWindow(w.data()); });
        return windows;
    };
    const QPointer<MainWindow> self(this);
    CloseWindowsInTurns(others, [self, others, then = std::move(then), rounds](QWidget *kept) {
        if (!self)
            return;
        // A window may open another as it closes: a few rounds, never for ever.
        if (!kept && rounds > 1 && !others().isEmpty())
            return self->UnloadOtherForms(then, rounds - 1);
        then(kept);
    });
}

void MainWindow::stayAfterStoppedExit(const QList<std::function<void()>> &restart, const QStringList &stillOpen)
{
    Hub().ExitRequested = false;
    m_leaving = false;
    // The session did not end after all (its user kept an editor open):
    // the next exit asks the tools and waits for them again.
    m_loggingOut = false;
    logoutSettled(true);
    show();
    // The message goes on the card once the card is on screen again: shown
    // before, the card's own mapping would stack it over the message.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 2000) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    raiseToTop();
    for (const auto &start : restart)
        start();
    if (!stillOpen.isEmpty())
        MsgBox(ToolsStillOpenMessage(stillOpen), MsgButtons::Ok, MsgIcon::Information);
}

void MainWindow::logoutSettled(bool kept)
{
    const auto waiters = std::exchange(m_logoutWaiters, {});
    for (const auto &settled : waiters)
        settled(kept);
}

void MainWindow::endForLogout(std::function<void(bool kept)> settled)
{
    if (settled)
        m_logoutWaiters << std::move(settled);
    // The session is ending: the tools are asked to close, and whatever they
    // ask their user is theirs to settle with the session; the hub does not wait.
    m_loggingOut = true;
    // The hub's own question whether to leave is answered by the request:
    // the exit goes on from where the question was asked, once its box is gone.
    if (m_askingExit && answerExitQuestion())
        return;
    if (!m_leaving)
        Form_Unload();
}

bool MainWindow::answerExitQuestion()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->isVisible() && box->text() == kExitQuestion) {
            box->done(QMessageBox::Yes);
            return true;
        }
    }
    return false;
}

void MainWindow::SaveMainWindowState()
{
    if (!SaveSettingValue(kCardSetting, QString::number(Hub().CurrentCard)))
        return;
    SaveWindowPlacement(this, kPlacementName);
    for (int card = 1; card <= 4; ++card)
        SaveColumnWidths(MSF(card), QStringLiteral("列宽：MF.MSF(%1)").arg(card));
    calendarCard()->SaveColumnWidths();
}

void MainWindow::Form_Unload()
{
    if (m_leaving)
        return;
    m_leaving = true;
    // What runs again when a tool the user kept open stops the exit.
    QList<std::function<void()>> restart;
    auto keep = [&restart](auto &timer) {
        if (timer.isActive())
            restart << [&timer] { timer.start(); };
    };
    keep(WTM);
    keep(TSR);
    keep(SetFront);
    keep(TInButton);
    WTM.stop();
    TSR.stop();
    SetFront.stop();
    TInButton.stop();

    // Let pending events run, unless the user left through the close button.
    Delay(2000);
    // From here on every waiting loop gives up.
    Hub().ExitRequested = true;

    // The hub's own windows close first, through their own close handling: an
    // editor with typed text asks, and one its user keeps open (取消) stops
    // the exit before any tool has been asked to close. A question already on
    // screen is closed first and asked again once its loop has ended, so the
    // rest of the exit may come a few turns of the event loop later.
    const QPointer<MainWindow> self(this);
    UnloadOtherForms([self, restart](QWidget *kept) {
        if (!self)
            return;
        if (!kept)
            return self->finishExit(restart);
        const QPointer<QWidget> keptWindow(kept);
        self->stayAfterStoppedExit(restart, {});
        if (keptWindow) {
            keptWindow->raise();
            keptWindow->activateWindow();
        }
    });
}

void MainWindow::finishExit(const QList<std::function<void()>> &restart)
{
    SaveMainWindowState();
    // The tools the hub knows close through their own windows, save questions
    // included (bookkeeping is never stopped); the card steps aside so that it
    // covers none of them. A tool is never ended here: one its user keeps open
    // keeps the hub too, except at a logout, which leaves the tools to the session.
    hide();
    const QStringList stillOpen =
        StopTools(ToolsStoppedAtExit(), ToolCloseWaitMs(), [this] { return m_loggingOut; });
    if (!stillOpen.isEmpty() && !m_loggingOut) {
        stayAfterStoppedExit(restart, stillOpen);
        return;
    }

    if (m_popMenu)
        m_popMenu->Form_Unload();
    CloseReminder();

    if (m_tray)
        m_tray->RemoveTrayIcon();
    SetReminderTimerSwitch(nullptr);
    platform::sql::closeAllConnections();
    ReleaseSingleInstance();
    logoutSettled(false);
    if (m_endProgram)
        m_endProgram();
}

} // namespace mosvel::hub
