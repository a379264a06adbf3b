#pragma once
#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QTabBar;
class QTimer;
class ZButton;
namespace mosvel { class RecordGrid; }

namespace contacts {

class EditAddr;
class DispSet;

// The contact the editor works on: a positive ID names a record; any value
// that names none (the list uses -1) means a new contact.
extern qint64 EditContactID;

// The address book: letter tabs, a toolbar and the contact list.
class AddrEdit : public QWidget {
    Q_OBJECT
public:
    explicit AddrEdit(QWidget *parent = nullptr);
    ~AddrEdit() override;

    // Start-up after the program's guard. A non-empty argument opens the
    // editor for that contact with the list hidden.
    void Form_Load(const QString &commandLine);

    // Fills the grid with the contacts of one tab ("所有": every contact).
    void DispAddrMSF(mosvel::RecordGrid *grid, const QString &tabCaption);
    // Refills the list for the tab now selected.
    void SST_Click(int previousTab);
    // Pins the contact of the current row to the top or the bottom.
    void PinCurrentRow(bool toTop);
    // The action of button index, as the timer runs it.
    void RunButton(int index);

    QString CurrentTabCaption() const;
    mosvel::RecordGrid *grid() const { return m_msf; }
    QTabBar *tabs() const { return m_sst; }
    QLineEdit *keyBox() const { return m_key; }
    ZButton *button(int index) const { return m_zb.at(size_t(index)); }
    EditAddr *editor() const;
    DispSet *displaySettings() const;

    // Opens the contact editor for EditContactID, modeless.
    void OpenEditor();
    // Opens the column display settings, or brings them to the front.
    void OpenDisplaySettings();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void pressButton(int index);
    bool currentRowIsData() const;

    QTabBar *m_sst = nullptr;
    QWidget *m_pic = nullptr;
    std::array<ZButton *, 9> m_zb{};
    QLabel *m_label1 = nullptr;
    QLineEdit *m_key = nullptr;
    mosvel::RecordGrid *m_msf = nullptr;
    QTimer *m_tcom = nullptr;
    int m_tcomTag = -1;
    QPointer<EditAddr> m_editor;
    QPointer<DispSet> m_dispSet;
};

} // namespace contacts
