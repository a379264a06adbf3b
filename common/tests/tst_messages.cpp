// The suite's message box as the user meets it: the real QMessageBox on
// screen, answered with Escape, its close box, Enter and Space.
#include "common/messages.h"
#include "testing/testsupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace mosvel;

Q_DECLARE_METATYPE(mosvel::MsgButtons)
Q_DECLARE_METATYPE(mosvel::MsgResult)
Q_DECLARE_METATYPE(mosvel::MsgDefault)

namespace {

QMessageBox *shownBox()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// What the close box of the window's frame does: the window system asks the
// window to close (the same road as the window manager's close request).
void closeBox(QMessageBox *box)
{
    QCloseEvent e;
    QCoreApplication::sendEvent(box->windowHandle(), &e);
}

// Keys go where the keyboard is: the box's focused button, else the box.
void press(QMessageBox *box, const QString &way)
{
    if (way == QLatin1String("close box")) {
        closeBox(box);
        return;
    }
    QWidget *target = box->focusWidget() ? box->focusWidget() : box;
    if (way == QLatin1String("Escape"))
        QTest::keyClick(target, Qt::Key_Escape);
    else if (way == QLatin1String("Enter"))
        QTest::keyClick(target, Qt::Key_Return);
    else if (way == QLatin1String("Space"))
        QTest::keyClick(target, Qt::Key_Space);
}

struct Outcome {
    MsgResult answer = MsgResult::Ok;
    bool stayed = false; // the box was still on screen after the key or close
};

// Shows the question, does `way` on the shown box and, when the box is still
// there afterwards, answers it with the button `thenClick`.
Outcome ask(const std::function<MsgResult()> &show, const QString &way, QMessageBox::StandardButton thenClick)
{
    Outcome out;
    QTimer::singleShot(0, [&] {
        QPointer<QMessageBox> box = shownBox();
        if (!box)
            return;
        press(box, way);
        QCoreApplication::processEvents();
        if (box && box->isVisible()) {
            out.stayed = true;
            QAbstractButton *b = box->button(thenClick);
            if (!b) // a box that should not have stayed: end it anyway
                b = box->buttons().value(0);
            if (b)
                b->click();
        }
    });
    out.answer = show();
    return out;
}

} // namespace

class TstMessages : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(!SetMessageHandler(nullptr)); // the real box, nothing in between
    }

    // A 是/否 question has no way out but an answer; with 取消 Escape and the
    // close box answer 取消; a lone 确定 is 确定 either way.
    void escapeAndCloseBox_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<MsgResult>("answer"); // after 是 is clicked where the box stayed
        for (const char *way : {"Escape", "close box"}) {
            QTest::addRow("是/否, %s: stays until answered", way) << MsgButtons::YesNo << way << true << MsgResult::Yes;
            QTest::addRow("是/否/取消, %s: 取消", way) << MsgButtons::YesNoCancel << way << false << MsgResult::Cancel;
            QTest::addRow("确定/取消, %s: 取消", way) << MsgButtons::OkCancel << way << false << MsgResult::Cancel;
            QTest::addRow("确定, %s: 确定", way) << MsgButtons::Ok << way << false << MsgResult::Ok;
        }
    }
    void escapeAndCloseBox()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(QString, way);
        QFETCH(bool, stays);
        QFETCH(MsgResult, answer);
        const Outcome o = ask([&] { return MsgBox(QStringLiteral("通讯录已经被修改，是否需要保存？"), buttons); }, way,
                              QMessageBox::Yes);
        QCOMPARE(o.stayed, stays);
        QCOMPARE(o.answer, answer);
    }

    // Enter and Space give the default button: the first one, or 否 where the
    // caller asks for it (every overwrite question).
    void defaultButton_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgDefault>("defaultButton");
        QTest::addColumn<QString>("way");
        QTest::addColumn<MsgResult>("answer");
        for (const char *way : {"Enter", "Space"}) {
            QTest::addRow("是/否, %s: 是", way) << MsgButtons::YesNo << MsgDefault::First << way << MsgResult::Yes;
            QTest::addRow("是/否 default 否, %s: 否", way) << MsgButtons::YesNo << MsgDefault::No << way << MsgResult::No;
            QTest::addRow("是/否/取消 default 否, %s: 否", way)
                << MsgButtons::YesNoCancel << MsgDefault::No << way << MsgResult::No;
            QTest::addRow("确定/取消, %s: 确定", way) << MsgButtons::OkCancel << MsgDefault::First << way << MsgResult::Ok;
            // A box without 否 keeps its first button as the default.
            QTest::addRow("确定/取消 default 否, %s: 确定", way)
                << MsgButtons::OkCancel << MsgDefault::No << way << MsgResult::Ok;
        }
    }
    void defaultButton()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgDefault, defaultButton);
        QFETCH(QString, way);
        QFETCH(MsgResult, answer);
        const Outcome o = ask([&] { return MsgBox(QStringLiteral("问题"), buttons, MsgIcon::Question, {}, defaultButton); },
                              way, QMessageBox::Cancel);
        QVERIFY(!o.stayed);
        QCOMPARE(o.answer, answer);
    }

    // The overwrite question: 否 on Enter, Space, Escape-proof, and 是 only when clicked.
    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stays");
        QTest::addColumn<MsgResult>("answer");
        QTest::newRow("Enter: 否") << "Enter" << false << MsgResult::No;
        QTest::newRow("Space: 否") << "Space" << false << MsgResult::No;
        QTest::newRow("Escape: stays, then 是 clicked") << "Escape" << true << MsgResult::Yes;
        QTest::newRow("close box: stays, then 是 clicked") << "close box" << true << MsgResult::Yes;
    }
    void overwriteQuestion()
    {
        QFETCH(QString, way);
        QFETCH(bool, stays);
        QFETCH(MsgResult, answer);
        const Outcome o =
            ask([] { return AskBeforeOverwrite(QStringLiteral("该文件已存在，是否覆盖？")); }, way, QMessageBox::Yes);
        QCOMPARE(o.stayed, stays);
        QCOMPARE(o.answer, answer);
    }

    // A message quoting what the user typed or named shows it as typed: a
    // tag, an entity or a line break in it is text, never markup.
    void quotedTextShowsAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("start and end markers")
            << QStringLiteral("替换完成（已将字符串“<b>”开头，并以字符串“</b>”结尾的字符串全部替换为“[X]”）！");
        QTest::newRow("search words in tags") << QStringLiteral("没找到含有关键词“<b>zz</b>”的记录！");
        QTest::newRow("tag first in the text") << QStringLiteral("<i>bk.DVT");
        QTest::newRow("file name with a tag")
            << QStringLiteral("所选文件“/home/u/<i>bk.DVT”不是可用的数据备份，数据没有恢复，当前数据保持不变。");
        QTest::newRow("entity") << QStringLiteral("没找到含有关键词“a&lt;b&amp;c”的记录！");
        QTest::newRow("two lines, a tag on the second")
            << QStringLiteral("不能保存设置：\n/home/u/<b>/Mosvel.ini");
    }
    void quotedTextShowsAsTyped()
    {
        QFETCH(QString, text);
        testing::ShownMessages shown;
        QCOMPARE(MsgBox(text, MsgButtons::Ok, MsgIcon::Warning), MsgResult::Ok);
        QCOMPARE(shown.texts, QStringList{text});
    }
};

QTEST_MAIN(TstMessages)
#include "tst_messages.moc"
