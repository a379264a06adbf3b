#pragma once
#include <QStringList>
#include <QWidget>

#include <array>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class ZButton;

namespace mosvel {

// The timer editor "编辑定时记录": one timer of 定时器, new when EditTimerID is 0.
class EditTimer : public QWidget {
    Q_OBJECT
public:
    explicit EditTimer(QWidget *parent = nullptr);
    ~EditTimer() override;
    static EditTimer *instance();

    void Form_Load();
    void LoadTimer(qint64 id);
    // False when the row could not be written (the user was told).
    bool SaveTimer(qint64 id);
    // First and next time from the date, hour and minute.
    void ComposeTimes();
    void ZB_MouseDown(int index);
    // The period check, then SaveTimer; false (the user was told) when the
    // timer was not written.
    bool SaveChecked();
    // Closes and drops what was not saved, without asking (取消).
    void discard();
    // Some control differs from what was loaded or last saved.
    bool hasUnsavedChanges() const;
    // The timer this editor loaded (and saves).
    qint64 timerId() const { return m_id; }

    // TXT(0) title, TXT(1) next time, TXT(2) memo, TXT(3) first time.
    QString txtText(int index) const;
    void setTxtText(int index, const QString &text);
    bool txtIsRed(int index) const;

    std::array<QLineEdit *, 4> TXT{}; // 0, 1, 3 (2 is the memo)
    QPlainTextEdit *Memo = nullptr;   // TXT(2)
    QDateEdit *DTP = nullptr;
    std::array<QComboBox *, 6> Com{}; // 0 hour, 1 minute, 3 count, 4 unit, 5 method
    std::array<QRadioButton *, 2> Op{};
    std::array<ZButton *, 2> ZB{};
    bool Loaded = false;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void Op_Click();
    void TXT_Change(int index);
    void setTxtColor(int index, const QColor &color);

    // What the controls held when the timer was loaded or last saved.
    QStringList values() const;

    qint64 m_id = 0;
    QStringList m_savedValues;
    bool m_dropChanges = false; // 取消: closes without a question
};

} // namespace mosvel
