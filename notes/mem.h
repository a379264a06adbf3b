#pragma once
#include <QWidget>

#include <array>

class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QLabel;
class ZButton;
namespace mosvel { class RecordGrid; }

namespace notes {

// The notes window: the list of notes on the left, the shown note's title and
// content on the right, the search box and the buttons above them.
class Mem : public QWidget {
    Q_OBJECT
public:
    explicit Mem(qint64 startNoteId = 0, QWidget *parent = nullptr);
    ~Mem() override;

    // Start-up after the program's guard: placement, list, the note to show.
    void Form_Load();

    // Fills the list from the table, newest save first, and shows the current note.
    void DispMemMSF(mosvel::RecordGrid *grid);
    // Asks about a pending change and saves it on Yes. False only when the
    // user wanted it saved and the save failed (the typing is then kept).
    bool AskSaveMem();
    // Writes the boxes into the note of the row (the current row when
    // row < 0), or into a new note; returns its ID, 0 when the save failed.
    qint64 SaveMem(bool isNew, int row);
    // The action of button index, as the timer runs it.
    void RunButton(int index);

    mosvel::RecordGrid *grid() const { return m_msf; }
    QLineEdit *titleBox() const { return m_title; }
    QPlainTextEdit *contentBox() const { return m_content; }
    QLineEdit *keyBox() const { return m_key; }
    ZButton *button(int index) const { return m_zb.at(size_t(index)); }
    int ShownNoteRow() const { return m_shownNoteRow; }
    int ChangedNoteBox() const { return m_changedNoteBox; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void onRowColChange();
    // Makes a row current from code and shows its note.
    void selectAndShow(int row);
    void onBoxChanged(int index);
    void pressButton(int index);
    void emptyBoxes();
    bool hasDataRows() const;
    bool isDataRow(int row) const;

    qint64 m_startNoteId = 0;
    int m_shownNoteRow = -1;
    int m_changedNoteBox = -1;
    mosvel::RecordGrid *m_msf = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QLineEdit *m_key = nullptr;
    QLabel *m_keyLabel = nullptr;
    std::array<ZButton *, 5> m_zb{};
    QTimer *m_tcom = nullptr;
    int m_tcomTag = -1;
    bool m_loading = false;   // a note is being put into the boxes
    bool m_gridQuiet = false; // row changes made by the window itself
};

} // namespace notes
