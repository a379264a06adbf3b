/*
 * Builds the look-up card and runs its look-ups. The five options sit in an exclusive button
 * group, with a keyword row, a caption and a result box below them, and the last saved look-up is
 * restored into all three. 查找 and Enter both go through requestLookup, which hands the work to the
 * main window's timer when there is one. RunLookup numbers each look-up so that only the latest
 * one writes its result. webWait counts the web look-ups still waiting, so the busy caption and
 * the main window's InSearch timer are closed by the right one.
 */
#include "hub/lookupcard.h"

#include "hub/calculatorkey.h"
#include "hub/lookups.h"
#include "hub/mainwindow.h"

#include "common/settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mosvel::hub {

LookupCard::LookupCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LookupCard"));
    static const char *const captions[5] = {"国内区号/邮编", "国际区号/邮编", "手机号所属地", "身份证所属地",
                                            "网络IP所属地"};
    auto *group = new QButtonGroup(this);
    auto *options = new QGridLayout;
    options->setSpacing(2);
    // i / 2 and i % 2 fill two columns: options 0 and 1 go on row 0, 2 and 3 on row 1, and 4 alone
    // on row 2.
    for (int i = 0; i < 5; ++i) {
        Op[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        Op[i]->setObjectName(QStringLiteral("Op%1").arg(i));
        group->addButton(Op[i], i);
        options->addWidget(Op[i], i / 2, i % 2);
    }
    // The default choice, which a valid saved record below may replace.
    Op[0]->setChecked(true);

    auto *label1 = new QLabel(QStringLiteral("关键词:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    SKey = new QLineEdit(this);
    SKey->setObjectName(QStringLiteral("SKey"));
    SKey->setFixedHeight(22);
    EZB3 = CreateKeyButton(QStringLiteral("查找"), this, [this] { requestLookup(); });
    EZB3->setObjectName(QStringLiteral("EZB3"));
    EZB3->setFixedSize(44, 22);
    connect(SKey, &QLineEdit::returnPressed, this, &LookupCard::requestLookup);

    L2 = new QLabel(QStringLiteral("查询结果："), this);
    L2->setObjectName(QStringLiteral("L2"));
    SRes = new QPlainTextEdit(this);
    SRes->setObjectName(QStringLiteral("SRes"));
    // The table lines are padded in columns: a face whose Chinese characters
    // are exactly two Latin ones wide keeps them straight, small enough that
    // a line fits the card; a web result wraps.
    SRes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono(QStringLiteral("WenQuanYi Micro Hei Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(10);
    SRes->setFont(mono);
    SRes->document()->setDocumentMargin(2);

    auto *keyRow = new QHBoxLayout;
    keyRow->setSpacing(3);
    keyRow->addWidget(label1);
    keyRow->addWidget(SKey, 1);
    keyRow->addWidget(EZB3);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(options);
    layout->addLayout(keyRow);
    layout->addWidget(L2);
    layout->addWidget(SRes, 1);

    // The last look-up comes back as it was left.
    const LookupRecord last = ParseLookupRecord(SettingValue(kLookupRecordSetting));
    // ParseLookupRecord keeps option within 0..4, so indexing Op with it stays in range.
    if (last.valid) {
        Op[last.option]->setChecked(true);
        SKey->setText(last.keyword);
        SRes->setPlainText(last.result);
    }
    resize(224, 270);
}

int LookupCard::SelectedLookupOption() const
{
    for (int i = 0; i < 5; ++i)
        if (Op[i]->isChecked())
            return i;
    // 5 falls to RunLookupFor's default case, which looks nothing up.
    return 5;
}

void LookupCard::requestLookup()
{
    // Through the main window's 10 ms timer, so the button's own event ends first.
    if (MainWindow *mf = MF()) {
        // The tag is set before the timer starts, so the tick that runs the look-up finds it.
        mf->tcomTag() = QStringLiteral("3");
        mf->TCom.start();
    } else {
        RunLookup();
    }
}

void LookupCard::RunLookup()
{
    // Example: look-up 1 is waiting for its page when look-up 2 starts, so m_serial becomes 2.
    // From then on look-up 1's latest() is false: it writes nothing to SRes, and RunLookupFor does
    // not save it.
    const int mine = ++m_serial;
    const auto latest = [this, mine] { return mine == m_serial; };
    // Cleared first so an earlier answer does not stand while this one waits.
    SRes->clear();
    QString failure;
    const QString result = RunLookupFor(
        SelectedLookupOption(), SKey->text(), [this, latest](bool busy) { webWait(busy, latest()); }, latest,
        &failure);
    if (latest())
        SRes->setPlainText(failure.isEmpty() ? result : failure);
}

void LookupCard::webWait(bool waiting, bool latest)
{
    // With look-ups 1 and 2 both waiting, the count is 2. If 1 ends first, it is not latest and
    // the count is 1, so 2's caption stays. If 2 ends first, it closes the caption, and 1 closes
    // it again when the count reaches 0.
    m_webWaits += waiting ? 1 : -1;
    // The searching caption belongs to the latest look-up; an earlier one
    // that ends last only closes it.
    if (waiting || latest || m_webWaits == 0)
        setBusy(waiting);
}

void LookupCard::setBusy(bool busy)
{
    MainWindow *mf = MF();
    if (busy) {
        L2->setText(QStringLiteral("正在查询"));
        if (mf) {
            // The main window gets this caption, and its InSearch timer runs until setBusy(false)
            // stops it.
            mf->setSearchLabel(L2);
            mf->InSearch.start();
        }
        return;
    }
    if (mf)
        mf->InSearch.stop();
    L2->setText(QStringLiteral("查询结果如下："));
}

} // namespace mosvel::hub
