/*
 * Builds the about window and keeps at most one open at a time through a guarded pointer, so
 * showAbout reuses it until it closes and deletes itself. The constructor lays out the picture,
 * notice, version and contact lines above a button row that depends on Kind: Hub gets a manual
 * button and a quit button, Tool gets one button. A button's MouseDown only stores its index in
 * tcomTag and starts TCom. The timer's slot then stops the timer and either closes the window or
 * opens the manual. The Tool form is made topmost on its first show.
 */
#include "about.h"

#include "button/zbutton.h"
#include "common/helpers.h"
#include "common/settings.h"
#include "common/windowmoves.h"
#include "platform/folders.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {
// QPointer clears itself when the window deletes itself on close (WA_DeleteOnClose), so the next
// showAbout builds a fresh window.
QPointer<Rightform> g_about;

// A horizontal rule whose colour comes from the style sheet's color, which a QFrame line is drawn
// with.
QFrame *line(QWidget *parent)
{
    auto *l = new QFrame(parent);
    l->setFrameShape(QFrame::HLine);
    l->setStyleSheet(QStringLiteral("color: #c9d3e6;"));
    return l;
}
} // namespace

QString Rightform::manualPath()
{
    return platform::programFile(QStringLiteral("Help.html"));
}

// The Tool kind adds WindowStaysOnTopHint; for Hub, Qt::Widget has value 0 and adds no flag.
Rightform::Rightform(Kind kind, const QString &programName, const QString &version, QWidget *parent)
    : QWidget(parent, Qt::Dialog | (kind == Kind::Tool ? Qt::WindowStaysOnTopHint : Qt::Widget)), m_kind(kind)
{
    setWindowTitle(QStringLiteral("版权说明"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing this window never quits the application, even when it is the last window open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStyleSheet(QStringLiteral("Rightform { background: #f4f7fc; } QLabel { color: #1b2540; }"));
    // Needed so the Rightform background rule in the style sheet is painted on a plain QWidget
    // subclass.
    setAttribute(Qt::WA_StyledBackground);
    // A 10 ms delay; the timer runs only once per press because TCom_Timer stops it first.
    TCom.setInterval(10);
    connect(&TCom, &QTimer::timeout, this, &Rightform::TCom_Timer);

    auto *img = new QLabel(this);
    img->setObjectName(QStringLiteral("Img"));
    // The picture file in the program folder wins; the built-in resource is used when that file is
    // missing or unreadable.
    QPixmap picture(platform::programFile(QStringLiteral("PIC/About.gif")));
    if (picture.isNull())
        picture.load(QStringLiteral(":/design/About.gif"));
    img->setPixmap(picture);
    img->setFixedSize(120, 120);
    img->setAlignment(Qt::AlignCenter);

    auto *heading = new QLabel(QStringLiteral("温馨提示："), this);
    QFont hf(QStringLiteral("SimHei"));
    // The second family is a fallback where SimHei is not installed.
    hf.setFamilies({QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Micro Hei")});
    hf.setPixelSize(15);
    hf.setBold(true);
    heading->setFont(hf);
    auto *notice = new QLabel(
        QStringLiteral("本软件为个人办公助理，数据保存在本机加密数据库中。"
                       "请定期使用托盘菜单中的“备份数据”保存备份，以免数据意外丢失。"),
        this);
    QFont nf(QStringLiteral("SimSun"));
    nf.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    nf.setPixelSize(12);
    notice->setFont(nf);
    notice->setWordWrap(true);
    auto *versionLabel = new QLabel(QStringLiteral("软件名称：%1    版本：%2").arg(programName, version), this);
    auto *contact = new QLabel(QStringLiteral("技术支持：Mosvel 工作室    support@mosvel.cn"), this);
    for (QLabel *l : {versionLabel, contact})
        l->setStyleSheet(QStringLiteral("font-size: 12px; color: #33415f;"));

    auto *text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(notice);
    text->addWidget(line(this));
    text->addWidget(versionLabel);
    text->addWidget(contact);
    text->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(img, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addLayout(text, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Each button reports only its index: 0 closes the window and 4 opens the manual (see
    // TCom_Timer).
    auto makeButton = [this](const QString &caption, int index) {
        auto *b = new ZButton(this);
        b->setCaption(caption);
        b->setFixedSize(96, 28);
        b->setBackColor(QColor(244, 247, 252));
        // Acts on MouseDown, not Click, so the press alone triggers the action.
        connect(b, &ZButton::MouseDown, this, [this, index](int, int, int, int) { press(index); });
        return b;
    };
    if (kind == Kind::Hub) {
        m_manual = makeButton(QStringLiteral("使 用 手 册"), 4);
        m_quit = makeButton(QStringLiteral("退  出"), 0);
        buttons->addWidget(m_manual);
        buttons->addSpacing(8);
        buttons->addWidget(m_quit);
    } else {
        m_quit = makeButton(QStringLiteral("确  定"), 0);
        buttons->addWidget(m_quit);
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 12);
    root->addLayout(top);
    root->addWidget(line(this));
    root->addLayout(buttons);
    setFixedSize(440, 240);
}

Rightform *Rightform::showAbout(Kind kind, const QString &programName, const QString &version)
{
    // Kind and texts are used only when the window is created; a call while it exists shows that
    // window with its first kind.
    if (!g_about)
        g_about = new Rightform(kind, programName, version);
    g_about->show();
    g_about->raise();
    g_about->activateWindow();
    return g_about;
}

void Rightform::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // SetTopmost runs once, from the first show, and only for the Tool form.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_kind == Kind::Tool)
            SetTopmost(this);
    }
}

void Rightform::press(int index)
{
    // The action runs from the timer, outside the button's own mouse event.
    tcomTag = QString::number(index);
    // Restarting keeps one pending action: a second press within 10 ms replaces the tag.
    TCom.start();
}

void Rightform::TCom_Timer()
{
    TCom.stop();
    // toInt gives 0 for an empty or non-numeric tag, which closes the window.
    const int v = tcomTag.toInt();
    if (v == 0)
        close();
    else if (v == 4 && m_kind == Kind::Hub)
        OpenDocument(manualPath());
}

} // namespace mosvel::hub
