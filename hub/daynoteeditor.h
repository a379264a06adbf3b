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
    // The editor is set to this day's two keys.
    bool showsDay(const QString &gregorianKey, const QString &lunarKey) const;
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
    // The note box holds text that differs from the note stored under the key in use.
    bool hasUnsavedChanges() const;
    // Asks about typed text before it is replaced or dropped: true when the
    // editor may go on (nothing typed, 否, or 是 with a save that went through).
    bool mayDropTypedText();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void reloadNote();
    // 按公历 / 按农历 chosen: the other key's note, after asking about typed text.
    void switchKeyForm();
    bool storeNote();

    QRadioButton *m_byGregorian = nullptr;
    QRadioButton *m_byLunar = nullptr;
    QLabel *m_gregorianKey = nullptr;
    QLabel *m_lunarKey = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QString m_noteKey;    // the key whose note the box holds
    QString m_storedNote; // the note as loaded or last saved under that key
    bool m_dropChanges = false;
    bool m_asking = false;
};

// The one open editor, or nullptr.
DayNoteEditor *CurrentDayNoteEditor();
// Opens the editor (or reuses the open one) for a day's two keys. An open
// editor with typed text asks first; when its user keeps it (取消) it stays on
// its day and is returned unchanged.
DayNoteEditor *OpenDayNoteEditor(const QString &gregorianKey, const QString &lunarKey);

} // namespace mosvel::hub
