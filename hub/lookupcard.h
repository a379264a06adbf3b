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
    // window's 10 ms timer calls it after 查找 or Enter).
    void RunLookup();

    std::array<QRadioButton *, 5> Op{};
    QLineEdit *SKey = nullptr;
    QWidget *EZB3 = nullptr;
    QLabel *L2 = nullptr;
    QPlainTextEdit *SRes = nullptr;

private:
    void requestLookup();
    void setBusy(bool busy);
};

} // namespace mosvel::hub
