#pragma once
// Card 6 of the main window: the five everyday look-ups (hub/lookups.h).
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace mosvel::hub {

class LookupCard : public QWidget {
    Q_OBJECT
public:
    explicit LookupCard(QWidget *parent = nullptr);

    // Index of the first selected option (0..4), 5 when none is.
    int SelectedLookupOption() const;
    // Looks up the keyword box's text and shows the result (the main
    // window's 10 ms timer calls it after 查找 or Enter). A look-up started
    // while a web look-up waits wins: the earlier one then shows and keeps
    // nothing when its page comes.
    void RunLookup();

    std::array<QRadioButton *, 5> Op{};
    QLineEdit *SKey = nullptr;
    QWidget *EZB3 = nullptr;
    QLabel *L2 = nullptr;
    QPlainTextEdit *SRes = nullptr;

private:
    void requestLookup();
    void setBusy(bool busy);
    void webWait(bool waiting, bool latest);
    int m_serial = 0;   // look-ups started; the latest one's number
    int m_webWaits = 0; // web look-ups still waiting for their page
};

} // namespace mosvel::hub
