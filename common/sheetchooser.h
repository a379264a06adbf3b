#pragma once
#include <QWidget>

class QLabel;
class ZButton;

namespace mosvel {

class RecordGrid;

// The message for a workbook whose sheet list cannot be read: a damaged
// structure, a part too large to unpack or too much to hold each get their
// own text; a file that is missing or no workbook "无法打开XLS文件！".
QString SheetListErrorText(int errorNumber);

// The window "选择要导入数据所在的工作表": lists the sheets of the chosen
// workbook (ImportFile) and puts the ticked ones into ImportSheet.
// Mode 1 allows one tick at a time; above 1 several, and a click on the
// title "选择" ticks or clears all; other values several without that click.
class Sheets : public QWidget {
    Q_OBJECT
public:
    explicit Sheets(int mode, QWidget *parent = nullptr);
    static QString caption();
    int Tag() const { return m_mode; }

    // Reads the sheet list; closes the window with a message when it cannot.
    void Form_Load();
    void IMG_MouseDown(int index);
    void SHL_MouseDown(int button, int shift, double x, double y);
    // The click on a cell (grid numbering), as the mouse handler applies it.
    void clickCell(int row, int col);

    RecordGrid *SHL = nullptr;
    ZButton *IMG[2] = {nullptr, nullptr};
    QLabel *Label1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int m_mode;
};

} // namespace mosvel
