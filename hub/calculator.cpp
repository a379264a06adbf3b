/*
 * Builds the calculator card: an expression box, a result box, three memory boxes and 30 keys.
 * Each key is made by CreateKeyButton and passes its index to pressKey, which reads the key's
 * caption and chooses the action from it. Keys edit the expression box through InsertAtCaret and
 * DeleteAtCaret, so the caret and selection behave as typing would. The = key shows only what
 * IsShowableResult accepts, while the tax key shows IncomeTaxText's text unchecked. Every box
 * reports right clicks, edits and loss of focus through holdWindowRequested.
 */
#include "calculator.h"
#include "calculatorkey.h"

#include "common/evaluator.h"
#include "common/incometax.h"
#include "common/messages.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace mosvel::hub {

namespace {

// Captions of ZB4(0..29); the caption chooses what a key does.
const QStringList &keyCaptions()
{
    // The order matters: index 0 is the point, 1 to 9 are their digits and 10 is zero, so
    // pressKey's digit branch can insert index % 10. Keys 24 to 26 store into memories 0 to 2, and
    // keys 27 to 29 recall them.
    static const QStringList captions = {
        QStringLiteral("."), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("+"),
        QStringLiteral("-"), QStringLiteral("×"), QStringLiteral("/"), QStringLiteral("%"),
        QStringLiteral("√"), QStringLiteral("1/x"), QStringLiteral("("), QStringLiteral(")"),
        QStringLiteral("清除"), QStringLiteral("退格"), QStringLiteral("="), QStringLiteral("计算个人所得税"),
        QStringLiteral("存"), QStringLiteral("存"), QStringLiteral("存"),
        QStringLiteral("取"), QStringLiteral("取"), QStringLiteral("取"),
    };
    return captions;
}

// Keypad grid: key index, row, column, row span, column span.
struct KeyPlace {
    int index, row, col, rowSpan, colSpan;
};
// Covers indices 0 to 23 only, since the six memory keys sit beside their boxes instead. The = key
// spans rows 3 and 4, zero spans two columns, and the tax key spans all five columns of row 5.
constexpr KeyPlace kKeypad[] = {
    {20, 0, 0, 1, 1}, {21, 0, 1, 1, 1}, {18, 0, 2, 1, 1}, {19, 0, 3, 1, 1}, {16, 0, 4, 1, 1},
    {7, 1, 0, 1, 1},  {8, 1, 1, 1, 1},  {9, 1, 2, 1, 1},  {14, 1, 3, 1, 1}, {17, 1, 4, 1, 1},
    {4, 2, 0, 1, 1},  {5, 2, 1, 1, 1},  {6, 2, 2, 1, 1},  {13, 2, 3, 1, 1}, {15, 2, 4, 1, 1},
    {1, 3, 0, 1, 1},  {2, 3, 1, 1, 1},  {3, 3, 2, 1, 1},  {12, 3, 3, 1, 1}, {22, 3, 4, 2, 1},
    {10, 4, 0, 1, 2}, {0, 4, 2, 1, 1},  {11, 4, 3, 1, 1},
    {23, 5, 0, 1, 5},
};

QLineEdit *makeBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setFixedHeight(22);
    return box;
}

} // namespace

void InsertAtCaret(QLineEdit *box, const QString &text)
{
    if (!box)
        return;
    QString all = box->text();
    // Example: in "1234" with the caret at 2, inserting + gives "12+34" with the caret at 3. If
    // "34" were selected instead, the result is "12+" with the caret at 3.
    int start = box->cursorPosition();
    if (box->hasSelectedText()) {
        start = box->selectionStart();
        all.remove(start, box->selectedText().size());
    }
    all.insert(start, text);
    // setText drops the selection and moves the caret, so the caret is placed again afterwards.
    box->setText(all);
    box->setCursorPosition(start + int(text.size()));
}

void DeleteAtCaret(QLineEdit *box)
{
    if (!box || box->text().isEmpty())
        return;
    QString all = box->text();
    if (box->hasSelectedText()) {
        const int start = box->selectionStart();
        all.remove(start, box->selectedText().size());
        box->setText(all);
        box->setCursorPosition(start);
        return;
    }
    const int caret = box->cursorPosition();
    if (caret <= 0)
        return;
    all.remove(caret - 1, 1);
    box->setText(all);
    box->setCursorPosition(caret - 1);
}

bool IsShowableResult(const QString &result)
{
    // Error texts beginning with 错 are shown as they are. Any other text must hold only digits,
    // point, minus and E, so an empty text also passes.
    if (result.startsWith(QStringLiteral("错")))
        return true;
    static const QString numberChars = QStringLiteral("0123456789.-E");
    for (QChar c : result)
        if (!numberChars.contains(c))
            return false;
    return true;
}

CalculatorCard::CalculatorCard(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CalculatorCard"));
    m_expression = makeBox(QStringLiteral("ShuanShi"), this);
    m_expression->setPlaceholderText(QStringLiteral("算式"));
    m_result = makeBox(QStringLiteral("CalRes"), this);
    m_result->setPlaceholderText(QStringLiteral("结果"));
    QFont bigger = m_expression->font();
    bigger.setPointSizeF(bigger.pointSizeF() + 1);
    m_expression->setFont(bigger);
    m_result->setFont(bigger);
    m_result->setAlignment(Qt::AlignRight);

    const QStringList &captions = keyCaptions();
    for (int i = 0; i < captions.size(); ++i) {
        // The lambda keeps only the index, and pressKey looks the caption up again from the
        // button.
        QWidget *k = CreateKeyButton(captions.at(i), this, [this, i] { pressKey(i); });
        k->setObjectName(QStringLiteral("ZB4_%1").arg(i));
        k->setMinimumSize(20, 20);
        k->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_keys << k;
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(m_expression);
    layout->addWidget(m_result);

    auto *memories = new QGridLayout;
    memories->setSpacing(2);
    for (int i = 0; i < 3; ++i) {
        QLineEdit *tx = makeBox(QStringLiteral("TX%1").arg(i), this);
        tx->setPlaceholderText(QStringLiteral("存储%1").arg(i + 1));
        m_memory << tx;
        memories->addWidget(tx, i, 0);
        // The memory keys get a fixed size and go into the memory grid, each beside the box it
        // stores to or recalls from.
        m_keys.at(24 + i)->setFixedSize(34, 22);
        m_keys.at(27 + i)->setFixedSize(34, 22);
        memories->addWidget(m_keys.at(24 + i), i, 1);
        memories->addWidget(m_keys.at(27 + i), i, 2);
    }
    layout->addLayout(memories);

    auto *pad = new QGridLayout;
    pad->setSpacing(2);
    for (const KeyPlace &p : kKeypad)
        pad->addWidget(m_keys.at(p.index), p.row, p.col, p.rowSpan, p.colSpan);
    layout->addLayout(pad, 1);

    for (QLineEdit *box : QList<QLineEdit *>{m_expression, m_result, m_memory[0], m_memory[1], m_memory[2]}) {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this] { emit holdWindowRequested(false); });
    }
    resize(224, 270);
}

bool CalculatorCard::eventFilter(QObject *watched, QEvent *event)
{
    // The event is never consumed, so the box still opens its menu or loses focus after the
    // signal.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        emit holdWindowRequested(true);
    else if (event->type() == QEvent::FocusOut
             && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        emit holdWindowRequested(false); // the box's own context menu taking the focus is no leaving
    return QWidget::eventFilter(watched, event);
}

void CalculatorCard::pressKey(int index)
{
    // Because the action follows the caption, the three 存 keys share one branch and the three 取
    // keys another, and the offsets 24 and 27 pick the memory.
    const QString caption = KeyButtonCaption(m_keys.value(index));
    static const QStringList inserted = {QStringLiteral("."), QStringLiteral("+"), QStringLiteral("-"),
                                         QStringLiteral("×"), QStringLiteral("/"), QStringLiteral("%"),
                                         QStringLiteral("("), QStringLiteral(")")};
    if (inserted.contains(caption)) {
        InsertAtCaret(m_expression, caption);
    } else if (caption == QStringLiteral("√")) {
        wrapExpression(QStringLiteral("√("));
    } else if (caption == QStringLiteral("1/x")) {
        wrapExpression(QStringLiteral("1/("));
    } else if (caption == QStringLiteral("清除")) {
        m_expression->clear();
        m_result->clear();
    } else if (caption == QStringLiteral("退格")) {
        DeleteAtCaret(m_expression);
    } else if (caption == QStringLiteral("=")) {
        evaluate();
    } else if (caption == QStringLiteral("计算个人所得税")) {
        incomeTax();
    } else if (caption == QStringLiteral("存")) {
        m_memory.at(index - 24)->setText(m_result->text());
    } else if (caption == QStringLiteral("取")) {
        InsertAtCaret(m_expression, m_memory.at(index - 27)->text());
    } else {
        // Only digit keys reach this branch, and index 10 gives 0.
        InsertAtCaret(m_expression, QString::number(index % 10));
    }
}

void CalculatorCard::wrapExpression(const QString &prefix)
{
    // Deselecting first keeps the prefix from replacing text. Example: "2+3" becomes "√(2+3)".
    m_expression->deselect();
    m_expression->setCursorPosition(0);
    InsertAtCaret(m_expression, prefix);
    m_expression->setCursorPosition(int(m_expression->text().size()));
    InsertAtCaret(m_expression, QStringLiteral(")"));
}

void CalculatorCard::evaluate()
{
    const QString result = EvaluateExpression(m_expression->text());
    // An unshowable result leaves the result box unchanged and only warns.
    if (!IsShowableResult(result)) {
        MsgBox(QStringLiteral("计算结果出错，请检查算式！"), MsgButtons::Ok, MsgIcon::Warning);
        return;
    }
    m_result->setText(result);
}

void CalculatorCard::incomeTax()
{
    m_result->setText(IncomeTaxText(m_expression->text()));
}

} // namespace mosvel::hub
