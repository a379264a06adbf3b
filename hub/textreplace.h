#pragma once
// The text replace tool TxtEdit ("高级文本替换"): plain replacement of a
// string, or of every span between a start and an end marker, from the left
// box into the right one. Its five texts are kept in "高级文本替换：TEXT".
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace mosvel::hub {

inline const QString kTextReplaceSetting = QStringLiteral("高级文本替换：TEXT");

// The stored value: each of the five texts followed by the separator.
QString ReplaceToolText(const QStringList &texts);
// The five texts of a stored value; empty when it has fewer than five pieces.
QStringList ParseReplaceToolText(const QString &stored);

class TxtEdit : public QWidget {
    Q_OBJECT
public:
    explicit TxtEdit(QWidget *parent = nullptr);
    ~TxtEdit() override;

    QPlainTextEdit *SS[3] = {nullptr, nullptr, nullptr};
    QPlainTextEdit *TT[2] = {nullptr, nullptr};
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    // Saves the texts (also when the window closes).
    void saveTexts();

protected:
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};

// Shows the one tool window (modeless).
TxtEdit *ShowTextReplace();

} // namespace mosvel::hub
