#pragma once
#include "common/grid.h"
#include "common/filedialog.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTreeView;
class QFileSystemModel;

namespace finance {

class MF;
class QQButton;

// 编辑账号 / 编辑科目 / 编辑人员: one editor for the three reference lists.
class ListEditor : public QDialog {
    Q_OBJECT
public:
    ListEditor(MF *main, const QString &table);
    QString table() const { return m_table; }
    void setRecordId(qint64 id);
    // Empty boxes for a new entry.
    void startNewEntry();
    qint64 recordId() const { return m_id; }
    QList<QLineEdit *> T;
    QStringList fields; // the field of each box
    QQButton *QQB[2] = {};
    bool SaveEditedRecord();
    void QQB_Click(int index);
    // The boxes hold text that differs from the entry as loaded or last saved.
    bool hasUnsavedChanges() const;
    // Asks about typed text before it is dropped or replaced: true when the
    // editor may go on (nothing typed, 否, or 是 with a save that went through).
    bool mayDropChanges();
    // ×, Escape and the end of the program come here: typed text is asked about.
    void reject() override;
private:
    QStringList texts() const;
    bool saveAndRefresh();
    QPointer<MF> m_main;
    QString m_table;
    qint64 m_id = 0;
    QStringList m_savedTexts;
    bool m_dropChanges = false; // 取消: closes without a question
};

// 转账: paying and receiving lines saved as one transfer.
class TransferDialog : public QDialog {
    Q_OBJECT
public:
    explicit TransferDialog(MF *main);
    QLineEdit *TXT[3] = {};
    QDateEdit *DTP = nullptr;
    QComboBox *CMB[3] = {};
    mosvel::RecordGrid *MSF[2] = {};
    QLabel *Lbl[2] = {};
    QQButton *QB[2] = {};
    QQButton *QQ[2] = {};
    void QQ_Click(int index);
    void addLine(int grid);
    void updateTotal(int grid);
    // Something was entered that is not saved yet.
    bool hasUnsavedChanges() const;
    // Escape, the close box and the main window's closing: asks first when
    // something is unsaved, and stays open on 取消 or a refused save.
    void reject() override;
private:
    bool saveTransfer();
    // What the boxes and lines hold; typing still open in a cell counts.
    QStringList values() const;
    QPointer<MF> m_main;
    QStringList m_savedValues;
    bool m_dropChanges = false; // 取消 answered 是: closes without a second question
};

// 导入EXCEL数据: records from a worksheet or a CSV file.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(MF *main);
    QLineEdit *TXT[11] = {};
    QQButton *Command1 = nullptr;
    QQButton *Command2[2] = {};
    void Command2_Click(int index);
    QString lastMessage;
private:
    QPointer<MF> m_main;
};

// 数据库操作: the current book, the recent books, move, rename and backup.
class DatabaseDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseDialog(MF *main);
    QLineEdit *T = nullptr;
    QComboBox *Com = nullptr;
    QQButton *QQ[6] = {};
    mosvel::CommonDialog CMD;
    void chooseRecent(const QString &path);
    void openOther(const QString &path);
    // Rename to a file name in the same folder; "" answers end it.
    bool renameTo(const QString &answer);
    bool backupTo(const QString &path);
    bool moveToFolder(const QString &folder);
protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
private:
    QPointer<MF> m_main;
};

// Mosvel计算器: expression, result and the income tax.
class CalculatorWindow : public QDialog {
    Q_OBJECT
public:
    explicit CalculatorWindow(QWidget *parent = nullptr);
    QLineEdit *TXT = nullptr;
    QLineEdit *Res = nullptr;
    void Key_Click(const QString &caption);
    void Op_Click(int index);
    void Fun_Click(int index);
    void Tax_Click();
protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

// "1/(" + text + ")" when the text holds an operator, else "1/" + text.
QString ReciprocalText(const QString &text);
// The salary tax of the leading number of a text, cut down to cents.
QString SalaryTaxText(const QString &text);
// The evaluator's answer with this program's extra rule ("%" before ")").
QString EvaluateCalculatorText(const QString &text);

} // namespace finance
