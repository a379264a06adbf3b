#pragma once
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace mosvel::hub {

// The window "编辑日历备注": writes, changes or removes the note of one
// calendar day under its Gregorian "MM-DD" or its lunar month and day.
class DayNoteEditor : public QWidget {
    Q_OBJECT
public:
    explicit DayNoteEditor(QWidget *parent = nullptr);

    // Sets the two key labels (the Gregorian one reloads the note).
    void setKeys(const QString &gregorianKey, const QString &lunarKey);
    // The key in use: the Gregorian one while "按公历：" is chosen.
    QString currentKey() const;
    bool lunarChosen() const;
    void chooseLunar(bool lunar);
    QString noteText() const;
    void setNoteText(const QString &text);

    // "确  定": saves and closes; on a failed save the window stays open.
    bool save();
    // "取  消": closes without saving.
    void cancel();

private:
    void reloadNote();

    QRadioButton *m_byGregorian = nullptr;
    QRadioButton *m_byLunar = nullptr;
    QLabel *m_gregorianKey = nullptr;
    QLabel *m_lunarKey = nullptr;
    QPlainTextEdit *m_note = nullptr;
};

// The one open editor, or nullptr.
DayNoteEditor *CurrentDayNoteEditor();
// Opens the editor (or reuses the open one) for a day's two keys.
DayNoteEditor *OpenDayNoteEditor(const QString &gregorianKey, const QString &lunarKey);

} // namespace mosvel::hub
