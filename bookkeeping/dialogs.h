#pragma once
#include "financedb.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QHBoxLayout;

#include <functional>

namespace finance {

class MF;
class QQButton;

// Dialogs of the program keep the size of their contents, stay on top and
// open in the screen's centre.
void PlaceDialog(QWidget *dialog);
void KeepDialogSize(QWidget *dialog);
// The row of a dialog's two push buttons, right-aligned; a click calls
// onClick with the button's index.
QHBoxLayout *ButtonPair(QWidget *owner, QQButton *buttons[2], const QString &first, const QString &second,
                        const std::function<void(int)> &onClick);

// 添加收支记录: adds one record or changes the one whose ID is set.
class RecordEditor : public QDialog {
    Q_OBJECT
public:
    explicit RecordEditor(MF *main);
    // Loads the record with this ID into the boxes (what the hidden ID box did).
    void setRecordId(qint64 id);
    qint64 recordId() const { return m_id; }

    QLineEdit *TXT[3] = {};
    QComboBox *CMB[3] = {};
    QRadioButton *OP[2] = {};
    QDateEdit *DTP = nullptr;
    QQButton *QQ[2] = {};

    // Writes the boxes; false (the editor stays open) when refused or failed.
    bool SaveRecord();
    // Some box differs from what was loaded or last saved.
    bool hasUnsavedChanges() const;
    // Every way out (确定, 取消, Escape, the close box) ends here.
    void done(int result) override;
    // Escape, the close box and the main window's closing: asks first when
    // something is unsaved, and stays open on 取消 or a refused save.
    void reject() override;

private:
    void OP_Click(int index);
    void TXT_Change(int index);
    void LoadRecord();
    // 确定: saves and refreshes the records page; false when not saved.
    bool saveAndRefresh();
    QStringList values() const;
    QPointer<MF> m_main;
    qint64 m_id = 0;
    QStringList m_savedValues;
    bool m_dropChanges = false; // 取消: closes without a question
};

// 修改用户密码: sets or changes the user password.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordDialog(QWidget *parent = nullptr);
    QLineEdit *T[3] = {};
    QQButton *QQ[2] = {};
    void QQ_Click(int index);
};

// MosvelFinance输入框: asks for the user password.
class InputForm : public QDialog {
    Q_OBJECT
public:
    explicit InputForm(const QString &prompt, QWidget *parent = nullptr);
    QLabel *LBL = nullptr;
    QLineEdit *T = nullptr;
    QQButton *QQ[2] = {};
    void QQ_Click(int index);
protected:
    void changeEvent(QEvent *event) override;
};

// The password gate in front of the pages: true when no password is set,
// the file was unlocked before, or the right password is typed now.
bool PassPasswordGate(QWidget *parent);

} // namespace finance
