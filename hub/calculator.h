#pragma once
#include <QList>
#include <QWidget>

class QLineEdit;

namespace mosvel::hub {

// Card 5 of the main window: expression box, result box, three memories and
// a keypad of 30 keys. Sized for the card area (224 × 270 pixels).
class CalculatorCard : public QWidget {
    Q_OBJECT
public:
    explicit CalculatorCard(QWidget *parent = nullptr);

    QLineEdit *expressionBox() const { return m_expression; } // ShuanShi
    QLineEdit *resultBox() const { return m_result; }         // CalRes
    QLineEdit *memoryBox(int i) const { return m_memory.value(i); } // TX(0..2)
    QWidget *key(int index) const { return m_keys.value(index); }   // ZB4(0..29)

    // The action of key `index`, as a mouse press on it runs it.
    void pressKey(int index);

signals:
    // For the main window's 50 ms timer: true when a box's context menu is
    // about to open (the window must stay put), false when a box was edited
    // or left.
    void holdWindowRequested(bool hold);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void evaluate();
    void incomeTax();
    void wrapExpression(const QString &prefix);

    QLineEdit *m_expression = nullptr;
    QLineEdit *m_result = nullptr;
    QList<QLineEdit *> m_memory;
    QList<QWidget *> m_keys;
};

// Replaces the box's selection (or inserts at the caret) and leaves the
// caret after the inserted text with nothing selected.
void InsertAtCaret(QLineEdit *box, const QString &text);
// Removes the selection, or the character before the caret.
void DeleteAtCaret(QLineEdit *box);
// True when an evaluator result may go into the result box: an error text,
// or nothing but number characters.
bool IsShowableResult(const QString &result);

} // namespace mosvel::hub
