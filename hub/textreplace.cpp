/*
 * A modeless window copies the text in the left box (TT[0]) into the right box (TT[1]) and
 * replaces parts of it along the way. It replaces every occurrence of a start marker, or it hands
 * both markers to ReplaceBetween when an end marker is given too. The three marker boxes are SS.
 * All five texts are joined into one setting when the window closes, and the next window's
 * constructor reads them back. ShowTextReplace reuses a single window, and Command2 copies the
 * result back to the left so that replacements can be chained.
 */
#include "hub/textreplace.h"


#include "common/helpers.h"
#include "common/pagecut.h"
#include "common/messages.h"
#include "common/settings.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace mosvel::hub {

namespace {
// Cleared when the window, which is deleted on close, goes away, so ShowTextReplace then builds a
// new one.
QPointer<TxtEdit> g_tool;

QRect twips(int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}
} // namespace

// Five texts give five separators, so splitting the value yields six pieces with an empty last
// one, and ParseReplaceToolText keeps the first five.
QString ReplaceToolText(const QStringList &texts)
{
    QString value;
    for (const QString &t : texts)
        value += t + kFieldSeparator;
    return value;
}

QStringList ParseReplaceToolText(const QString &stored)
{
    const QStringList pieces = stored.split(kFieldSeparator);
    // An unset or empty setting splits into one piece and yields an empty list, which leaves every
    // box empty.
    if (pieces.size() < 5)
        return {};
    return pieces.mid(0, 5);
}

TxtEdit::TxtEdit(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    // closeEvent saves the texts before the deletion, so they survive into the next window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("高级文本替换"));
    static const char *const labels[3] = {"需替换的开始标志", "需替换的截止标志", "需替换成的结果串"};
    static const int labelPlace[3][4] = {{120, 120, 735, 375}, {3240, 120, 735, 375}, {6600, 120, 735, 375}};
    static const int boxPlace[3][4] = {{840, 120, 2295, 375}, {3960, 120, 2535, 375}, {7440, 120, 1935, 375}};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::fromUtf8(labels[i]), this);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setWordWrap(true);
        QFont small = label->font();
        small.setPointSize(8);
        label->setFont(small);
        const int *p = labelPlace[i];
        // The label reaches 60 twips above and 60 below its listed place: {120, 120, 735, 375}
        // becomes top 60, height 495.
        label->setGeometry(twips(p[0], p[1] - 60, p[2], p[3] + 120));
        // Markers may hold line breaks: one-line-high text boxes that take them.
        SS[i] = new QPlainTextEdit(this);
        SS[i]->setObjectName(QStringLiteral("SS%1").arg(i));
        SS[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
        SS[i]->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        SS[i]->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        SS[i]->setTabChangesFocus(true);
        const int *b = boxPlace[i];
        SS[i]->setGeometry(twips(b[0], b[1], b[2], b[3]));
    }
    Command1 = new QPushButton(QStringLiteral("开始替换"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(twips(9480, 120, 1095, 375));
    Command2 = new QPushButton(QStringLiteral("结果复制到原文"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(twips(10680, 120, 1575, 375));
    connect(Command1, &QPushButton::clicked, this, &TxtEdit::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &TxtEdit::Command2_Click);
    for (int i = 0; i < 2; ++i) {
        TT[i] = new QPlainTextEdit(this);
        TT[i]->setObjectName(QStringLiteral("TT%1").arg(i));
        TT[i]->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    TT[0]->setGeometry(twips(120, 600, 4575, 6135));
    TT[1]->setGeometry(twips(4920, 600, 4575, 6135));
    TT[0]->setPlaceholderText(QStringLiteral("原文"));
    TT[1]->setPlaceholderText(QStringLiteral("替换结果"));

    // Only a full set of five is restored, in saveTexts' order: start, end, replacement, source,
    // result.
    const QStringList texts = ParseReplaceToolText(SettingValue(kTextReplaceSetting));
    if (texts.size() == 5) {
        for (int i = 0; i < 3; ++i)
            SS[i]->setPlainText(texts[i]);
        TT[0]->setPlainText(texts[3]);
        TT[1]->setPlainText(texts[4]);
    }

    resize(TwipsToPixels(12500), TwipsToPixels(7400));
    // Its two buttons at the top right and a few lines of each box.
    setMinimumSize(TwipsToPixels(12375), TwipsToPixels(3000));
}

TxtEdit::~TxtEdit() = default;

void TxtEdit::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Outer size in twips, as the boxes were laid out.
    const int w = PixelsToTwips(frameGeometry().width());
    const int h = PixelsToTwips(frameGeometry().height());
    // The two boxes share the outer width less 450 twips. At 12500 each is (12500 - 450) / 2 =
    // 6025 wide, and the right box starts at 6225. The height keeps 1200 twips back, so 7400 gives
    // 6200.
    const int boxWidth = (w - 450) / 2;
    const int boxHeight = h - 600 - 600;
    const QRect left = TT[0]->geometry();
    // A window too small for a positive size leaves that dimension of the boxes unchanged.
    if (boxWidth > 0) {
        TT[0]->resize(TwipsToPixels(boxWidth), left.height());
        TT[1]->setGeometry(TwipsToPixels(boxWidth + 200), TT[1]->y(), TwipsToPixels(boxWidth), TT[1]->height());
    }
    if (boxHeight > 0) {
        TT[0]->resize(TT[0]->width(), TwipsToPixels(boxHeight));
        TT[1]->resize(TT[1]->width(), TwipsToPixels(boxHeight));
    }
}

void TxtEdit::Command1_Click()
{
    const QString source = TT[0]->toPlainText();
    if (source.isEmpty()) {
        MsgBox(QStringLiteral("请在左下侧文本框中输入要处理的原文！"));
        return;
    }
    const QString start = SS[0]->toPlainText();
    const QString end = SS[1]->toPlainText();
    const QString replacement = SS[2]->toPlainText();
    if (start.isEmpty()) {
        MsgBox(QStringLiteral("请在左侧文本框中输入被替换和替换结果字符串！"));
        return;
    }
    // Work is done on a copy, and the left box keeps the original until Command2 copies the result
    // over it.
    QString result = source;
    if (!end.isEmpty()) {
        ReplaceBetween(result, start, end, replacement);
        TT[1]->setPlainText(result);
        MsgBox(QStringLiteral("替换完成（已将字符串“") + start + QStringLiteral("”开头，并以字符串“") + end
               + QStringLiteral("”结尾的内容全部替换为“") + replacement + QStringLiteral("”）！"));
        return;
    }
    // Without an end marker, every case-sensitive occurrence of the start marker is replaced:
    // "a-b-c" with "-" and "+" becomes "a+b+c".
    result.replace(start, replacement, Qt::CaseSensitive);
    TT[1]->setPlainText(result);
    MsgBox(QStringLiteral("替换完成（已将字符串“") + start + QStringLiteral("”开头全部替换为“") + replacement
           + QStringLiteral("”）！"));
}

// Overwrites the source with the result, so the next replacement starts from it.
void TxtEdit::Command2_Click() { TT[0]->setPlainText(TT[1]->toPlainText()); }

void TxtEdit::saveTexts()
{
    SaveSettingValue(kTextReplaceSetting, ReplaceToolText({SS[0]->toPlainText(), SS[1]->toPlainText(), SS[2]->toPlainText(),
                                                           TT[0]->toPlainText(), TT[1]->toPlainText()}));
}

void TxtEdit::closeEvent(QCloseEvent *e)
{
    saveTexts();
    e->accept();
}

TxtEdit *ShowTextReplace()
{
    // An existing window is brought to the front instead of a second one being opened.
    if (!g_tool)
        g_tool = new TxtEdit;
    g_tool->show();
    g_tool->raise();
    g_tool->activateWindow();
    return g_tool;
}

} // namespace mosvel::hub
