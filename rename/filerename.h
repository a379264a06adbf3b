#pragma once
// The batch rename window: a list of files, rules built by buttons, the new
// name of every file beside its old one, and the rename of them all.
#include "common/filedialog.h"
#include "rename/renamerules.h"

#include <QStringList>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace mosvel {
class RecordGrid;
}

namespace mosvel::rename {

class FileRename : public QWidget {
    Q_OBJECT
public:
    explicit FileRename(QWidget *parent = nullptr);

    // What a rename run did, for the report and for tests.
    struct RunReport {
        bool checked = false;      // false: the clash check stopped the run
        int clashes = 0;
        QStringList renamed;       // new paths
        QStringList failed;        // "old path: reason"
    };

    // The commands of the buttons, by the buttons' indexes.
    void COM_Click(int index);
    // Adds these paths (full paths, the dialog's order) to the list.
    void AddFiles(const QStringList &paths);
    // The recompute of every new name.
    void TranName();
    // Renames every listed file unless a new name is taken.
    RunReport Execute();

    // Replaces the open-file dialog (tests): returns the chosen paths.
    void setFileChooser(std::function<QStringList(QWidget *)> chooser) { m_chooser = std::move(chooser); }

    // The add dialog; it keeps its folder and last choice while the window lives.
    CommonDialog Comm;

    RecordGrid *grid() const { return MSF; }
    QString rulesText() const { return m_rules; }
    QPushButton *button(int index) const { return COM[index]; }
    QLineEdit *insertText() const { return T1[1]; }
    QRadioButton *option(int index) const { return Op[index]; }
    QCheckBox *numbering() const { return Chk0; }
    QString positionText() const;
    QString kindText() const;
    // Rows (grid numbering) shown in red.
    QList<int> redRows() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Op_Click(int index);
    void MSF_MouseDown(int button, int shift, double x, double y);
    void ColorGridTextRange(int firstRow, int firstCol, int lastRow, int lastCol, const QColor &colour);
    void colorRow(int row, const QColor &colour);
    void setRules(const QString &text);

    QPushButton *COM[6] = {};
    QLabel *Label1 = nullptr;
    QPlainTextEdit *TT = nullptr;
    QLineEdit *T1[4] = {};
    QCheckBox *Chk0 = nullptr;
    QGroupBox *Frame1[2] = {};
    QRadioButton *Op[6] = {};
    QLabel *Label2 = nullptr;
    RecordGrid *MSF = nullptr;

    QString m_rules;
    DateCounters m_counters;
    std::function<QStringList(QWidget *)> m_chooser;
};

} // namespace mosvel::rename
