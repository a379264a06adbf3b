#pragma once
#include <QWidget>

#include <array>

class QLineEdit;
class QPlainTextEdit;
class ZButton;
namespace mosvel { class RecordGrid; }

namespace contacts {

class AddrEdit;

// The contact editor: the twelve text fields of one contact.
class EditAddr : public QWidget {
    Q_OBJECT
public:
    explicit EditAddr(AddrEdit *book, QWidget *parent = nullptr);
    ~EditAddr() override;

    // Opening: hides the list, loads EditContactID, clears the marks.
    void Form_Load();
    void LoadRec(qint64 id);
    // Saves the boxes when something changed; returns the contact's ID
    // (unchanged, with a message, when the save failed).
    qint64 SaveRec(qint64 id);
    // Keeps the hidden list's row of a saved contact current.
    static void UpdateMSF(mosvel::RecordGrid *grid, qint64 workingId);
    // The action of a button: 0 OK, 1 cancel, 2 save.
    void RunButton(int index);

    // Texts of the boxes, in field order.
    QString boxText(int index) const;
    void setBoxText(int index, const QString &text);
    QWidget *box(int index) const;
    ZButton *button(int index) const { return m_zb.at(size_t(index)); }
    bool ContactModified() const { return m_modified; }
    bool lastSaveFailed() const { return m_saveFailed; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void onBoxChanged(int index);
    void setBoxColour(int index, const QColor &colour);
    void blackenBoxes();

    AddrEdit *m_book = nullptr;
    std::array<QLineEdit *, 11> m_lines{};
    QPlainTextEdit *m_memo = nullptr;
    std::array<ZButton *, 3> m_zb{};
    bool m_modified = false;
    bool m_loading = false;
    bool m_saveFailed = false;
};

// A save happened since the editor opened.
extern bool ContactSaved;

} // namespace contacts
