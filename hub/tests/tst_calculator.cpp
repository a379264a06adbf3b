// The calculator card: keypad, caret editing, memories, evaluation, tax.
#include "hub/calculator.h"
#include "hub/calculatorkey.h"

#include "testing/testsupport.h"

#include <QDir>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

using namespace mosvel::hub;

using KeyList = QList<int>;

// Each slot builds its own CalculatorCard, so no key, memory or result state passes from one test
// to the next.
class TestCalculator : public QObject {
    Q_OBJECT
private slots:
    void captions();
    void keys_data();
    void keys();
    void mouseButtonsPressKeys_data();
    void mouseButtonsPressKeys();
    void memories();
    void doubleClickOnAKeyEntersOnce();
    void holdLastsWhileContextMenuIsOpen_data();
    void holdLastsWhileContextMenuIsOpen();
    void fitsTheCardArea();
};

// The key index that pressKey and key() take is the position in this list, so the other tests rely
// on it: 22 evaluates, 23 computes income tax, 20 and 21 are the two editing keys, 24–26 store and
// 27–29 recall.
void TestCalculator::captions()
{
    CalculatorCard card;
    const QStringList expected = {".", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "+", "-", "×", "/",
                                  "%", "√", "1/x", "(", ")", "清除", "退格", "=", "计算个人所得税",
                                  "存", "存", "存", "取", "取", "取"};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(KeyButtonCaption(card.key(i)), expected.at(i));
    // Index 30 is one past the last key, so key() returns null there instead of a button.
    QVERIFY(card.key(30) == nullptr);
}

// Each row sets the expression and then either a caret (selLength 0) or a selection. It presses
// the key indices in order and names the expression, caret and result-box text expected
// afterwards. The last column is the one message-box text expected, or "" for none.
void TestCalculator::keys_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("selStart"); // caret when selLength is 0
    QTest::addColumn<int>("selLength");
    QTest::addColumn<KeyList>("keys");
    QTest::addColumn<QString>("expectedExpression");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<QString>("expectedResult");
    QTest::addColumn<QString>("message");

    // The message shown when evaluation fails without an error text of its own. Those failures
    // leave the result box empty, unlike the rows that put an error text in the result.
    const QString bad = QStringLiteral("计算结果出错，请检查算式！");
    // The digit goes in at the caret and the caret moves past it: "12" with the caret at 1 and key
    // 5 becomes "152" with the caret at 2.
    QTest::newRow("digit at the caret") << "12" << 1 << 0 << KeyList{5} << "152" << 2 << "" << "";
    QTest::newRow("zero key and point") << "" << 0 << 0 << KeyList{10, 0, 1} << "0.1" << 3 << "" << "";
    // Keys 11–15 insert their own caption, including "×" rather than "*", so ten presses leave the
    // caret at 10, the end of the text.
    QTest::newRow("operators insert their caption") << "" << 0 << 0 << KeyList{1, 11, 2, 12, 3, 13, 4, 14, 5, 15}
                                                    << "1+2-3×4/5%" << 10 << "" << "";
    // Selecting 2 characters from 1 in "1234" removes "23", and the 9 takes their place, so the
    // result is "194" with the caret at 2.
    QTest::newRow("selection replaced") << "1234" << 1 << 2 << KeyList{9} << "194" << 2 << "" << "";
    QTest::newRow("evaluate") << "1+2*3" << 5 << 0 << KeyList{22} << "1+2*3" << 5 << "7" << "";
    // The caret at 2 does not matter: the whole text is wrapped and the caret goes to the end, 7
    // being the length of "√(12+4)".
    QTest::newRow("root wraps the whole expression") << "12+4" << 2 << 0 << KeyList{16} << "√(12+4)" << 7 << ""
                                                     << "";
    // An empty root evaluates to 0, but the empty reciprocal in the row after next gives the `bad`
    // message and no result.
    QTest::newRow("root of nothing is 0") << "" << 0 << 0 << KeyList{16, 22} << "√()" << 3 << "0" << "";
    QTest::newRow("reciprocal") << "4" << 0 << 0 << KeyList{17, 22} << "1/(4)" << 5 << "0.25" << "";
    QTest::newRow("reciprocal of nothing asks") << "" << 0 << 0 << KeyList{17, 22} << "1/()" << 4 << "" << bad;
    // Division by zero and a bracket syntax error each put their own text in the result box and
    // show no message.
    QTest::newRow("error text goes to the result") << "1/0" << 3 << 0 << KeyList{22} << "1/0" << 3
                                                   << "错误：除数不能为零！" << "";
    QTest::newRow("syntax error to the result") << "2(3)" << 4 << 0 << KeyList{22} << "2(3)" << 4
                                                << "错误：“（”语法错！" << "";
    // The caret at 0 is kept. The product gives the message instead of a number in the result box.
    QTest::newRow("exponent result asks") << "99999999*99999999" << 0 << 0 << KeyList{22} << "99999999*99999999"
                                          << 0 << "" << bad;
    QTest::newRow("trailing operator asks") << "5+" << 2 << 0 << KeyList{22} << "5+" << 2 << "" << bad;
    QTest::newRow("brackets keys") << "" << 0 << 0 << KeyList{18, 2, 11, 3, 19, 13, 4, 22} << "(2+3)×4" << 7
                                   << "20" << "";
    QTest::newRow("backspace at start does nothing") << "12" << 0 << 0 << KeyList{21} << "12" << 0 << "" << "";
    QTest::newRow("backspace before caret") << "123" << 2 << 0 << KeyList{21} << "13" << 1 << "" << "";
    // With a selection, backspace deletes only the selected "234" and no extra character before
    // it. The caret ends at the selection start.
    QTest::newRow("backspace removes only the selection") << "12345" << 1 << 3 << KeyList{21} << "15" << 1 << ""
                                                          << "";
    QTest::newRow("backspace on empty") << "" << 0 << 0 << KeyList{21} << "" << 0 << "" << "";
    // "=" first fills the result with 12. Clear then empties both the expression and the result
    // and puts the caret at 0.
    QTest::newRow("clear") << "12" << 2 << 0 << KeyList{22, 20} << "" << 0 << "" << "";
    // Only the leading number 3000 is taxed, and "+500" is ignored. Text with no leading number is
    // taxed as zero, giving ￥0.00.
    QTest::newRow("income tax of the leading number") << "3000+500" << 0 << 0 << KeyList{23} << "3000+500" << 0
                                                      << "￥75.00" << "";
    QTest::newRow("income tax top bracket") << "150000" << 0 << 0 << KeyList{23} << "150000" << 0 << "￥51225.00"
                                            << "";
    QTest::newRow("income tax of text") << "abc" << 0 << 0 << KeyList{23} << "abc" << 0 << "￥0.00" << "";
}

// Every row also requires that no selection is left after the keys, whether or not one was set
// before them.
void TestCalculator::keys()
{
    QFETCH(QString, expression);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(KeyList, keys);
    QFETCH(QString, expectedExpression);
    QFETCH(int, expectedCaret);
    QFETCH(QString, expectedResult);
    QFETCH(QString, message);

    // The recorder is created before the card and the key presses, so it collects every message
    // box the keys raise.
    testing::MessageRecorder messages;
    CalculatorCard card;
    card.expressionBox()->setText(expression);
    if (selLength > 0)
        card.expressionBox()->setSelection(selStart, selLength);
    else
        card.expressionBox()->setCursorPosition(selStart);
    for (int k : keys)
        card.pressKey(k);
    QCOMPARE(card.expressionBox()->text(), expectedExpression);
    QCOMPARE(card.expressionBox()->cursorPosition(), expectedCaret);
    QVERIFY(!card.expressionBox()->hasSelectedText());
    QCOMPARE(card.resultBox()->text(), expectedResult);
    // An empty message column means no message at all, not one empty message.
    QCOMPARE(messages.texts, message.isEmpty() ? QStringList() : QStringList{message});
}

// Rows for the button used on the "+" key, to check that a right click presses a key as a left
// click does.
void TestCalculator::mouseButtonsPressKeys_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
}

void TestCalculator::mouseButtonsPressKeys()
{
    QFETCH(Qt::MouseButton, button);
    CalculatorCard card;
    // The card has to be shown and exposed before real mouse events reach its key widgets.
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    // Focus is put in the expression box before the clicks; the check at the end proves the clicks
    // did not take it away.
    card.expressionBox()->setFocus();
    QTest::mousePress(card.key(7), Qt::LeftButton);
    QTest::mouseRelease(card.key(7), Qt::LeftButton);
    QTest::mousePress(card.key(11), button);
    QTest::mouseRelease(card.key(11), button);
    QTest::mousePress(card.key(3), Qt::LeftButton);
    QTest::mouseRelease(card.key(3), Qt::LeftButton);
    QTest::mousePress(card.key(22), Qt::LeftButton);
    QTest::mouseRelease(card.key(22), Qt::LeftButton);
    QCOMPARE(card.expressionBox()->text(), QStringLiteral("7+3"));
    QCOMPARE(card.resultBox()->text(), QStringLiteral("10"));
    // The keys never take the focus, so the caret stays in the expression.
    QCOMPARE(card.focusWidget(), card.expressionBox());
}

// Keys 25 and 26 store the result box into memories 1 and 2, and keys 27 and 28 recall memories 0
// and 1 at the caret.
void TestCalculator::memories()
{
    CalculatorCard card;
    card.expressionBox()->setText(QStringLiteral("6*7"));
    // "=" puts 42 in the result box; the store key copies the result, not the expression.
    card.pressKey(22);
    card.pressKey(25); // 存 into TX(1)
    QCOMPARE(card.memoryBox(1)->text(), QStringLiteral("42"));
    QCOMPARE(card.memoryBox(0)->text(), QString());
    card.pressKey(20); // 清除
    // After clear the result is empty, and storing it leaves memory 2 empty.
    card.pressKey(26); // 存 an empty result into TX(2)
    QCOMPARE(card.memoryBox(2)->text(), QString());
    card.expressionBox()->setText(QStringLiteral("1+"));
    card.expressionBox()->setCursorPosition(0);
    // The recall inserts "42" at caret 0 of "1+" and moves the caret past it, to 2.
    card.pressKey(28); // 取 TX(1) at the caret
    QCOMPARE(card.expressionBox()->text(), QStringLiteral("421+"));
    QCOMPARE(card.expressionBox()->cursorPosition(), 2);
    card.pressKey(27); // 取 an empty TX(0) inserts nothing
    QCOMPARE(card.expressionBox()->text(), QStringLiteral("421+"));
}

// The events go straight to the key widget, so this tests how the key handles the double-click
// event itself.
void TestCalculator::doubleClickOnAKeyEntersOnce()
{
    CalculatorCard card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QWidget *five = card.key(5);
    const QPointF at(8, 8);
    // What Qt delivers for a double click: press, release, double click, release.
    const QEvent::Type sequence[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                     QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease};
    for (QEvent::Type type : sequence) {
        // The buttons-held state is LeftButton for the press and the double click, and NoButton
        // for each release.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, at, five->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(five, &e);
    }
    // A single "5" means the double-click event entered no second digit after the first press.
    QCOMPARE(card.expressionBox()->text(), QStringLiteral("5"));
}

void TestCalculator::holdLastsWhileContextMenuIsOpen_data()
{
    // The row value picks the box, and 4 means memory box 2.
    QTest::addColumn<int>("box"); // 0 expression, 1 result, 2.. memories
    QTest::newRow("ShuanShi") << 0;
    QTest::newRow("CalRes") << 1;
    QTest::newRow("TX(2)") << 4;
}

// The test waits for an active window, because focus and popup menus need one.
void TestCalculator::holdLastsWhileContextMenuIsOpen()
{
    QFETCH(int, box);
    CalculatorCard card;
    card.show();
    QVERIFY(QTest::qWaitForWindowActive(&card));
    QLineEdit *edit = box == 0 ? card.expressionBox() : box == 1 ? card.resultBox() : card.memoryBox(box - 2);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Records each holdWindowRequested emission with its bool argument, in order.
    QSignalSpy hold(&card, &CalculatorCard::holdWindowRequested);

    // While the box's own menu is open the window stays held.
    bool menuSeen = false;
    QList<QVariantList> whileOpen;
    // Runs 100 ms later, while the context menu is open. It copies the emissions seen so far and
    // then closes the menu, which ends the wait below.
    QTimer::singleShot(100, &card, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menuSeen = true;
            whileOpen = hold;
            menu->close();
        }
    });
    const QPoint at = edit->rect().center();
    QTest::mousePress(edit, Qt::RightButton, {}, at);
    // The context menu request the window system makes of that press.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QApplication::sendEvent(edit, &request);
    QTest::mouseRelease(edit, Qt::RightButton, {}, at);
    // QTRY_VERIFY keeps the event loop running until the timer has found and closed the menu.
    QTRY_VERIFY(menuSeen);
    QVERIFY(!whileOpen.isEmpty());
    // The last emission while the menu was open must be true, and no false may have come at any
    // point up to here.
    QCOMPARE(whileOpen.last(), QVariantList{true});
    QVERIFY(!hold.contains(QVariantList{false}));

    // Leaving the box lets the window dock again.
    auto *other = box == 0 ? card.resultBox() : card.expressionBox();
    other->setFocus();
    // Moving focus out of the tested box must finally emit false.
    QTRY_COMPARE(hold.last(), QVariantList{false});
}

void TestCalculator::fitsTheCardArea()
{
    // The main window gives the card 3360 × 4050 twips.
    CalculatorCard card;
    // 224 × 270 pixels is the 3360 × 4050 twips above at 15 twips per pixel.
    card.resize(224, 270);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    card.expressionBox()->setText(QStringLiteral("√(12+4)*3"));
    // √(12+4) is 4, times 3 gives the 12 checked below.
    card.pressKey(22);
    const QString dir = qEnvironmentVariable("MOSVEL_SCREENSHOT_DIR");
    // A screenshot is saved only when MOSVEL_SCREENSHOT_DIR is set; otherwise the test only checks
    // sizes.
    if (!dir.isEmpty())
        card.grab().save(QDir(dir).filePath(QStringLiteral("calculator-card.png")));
    QCOMPARE(card.resultBox()->text(), QStringLiteral("12"));
    QVERIFY(card.minimumSizeHint().width() <= 224);
    QVERIFY(card.minimumSizeHint().height() <= 270);
    // All 30 keys must lie inside the card and be at least 20 × 18 pixels; a failure reports the
    // key index.
    for (int i = 0; i < 30; ++i) {
        const QRect r = card.key(i)->geometry();
        QVERIFY2(card.rect().contains(r), qPrintable(QString::number(i)));
        QVERIFY(r.width() >= 20 && r.height() >= 18);
    }
}

QTEST_MAIN(TestCalculator)
#include "tst_calculator.moc"
