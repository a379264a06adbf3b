/*
 * Declares the look-up window widget and the surface other code drives it through: main shows the
 * window and then calls Form_Load, while Com_Click, SST_Click, MSF_DblClick and Cmb_Click take the
 * index of the control that fired. The accessors hand out the child widgets held in the fixed
 * arrays below, so callers reach each control by kind and index rather than keeping pointers of
 * their own.
 */
#pragma once
// The look-up window "Mosvelzev": seven tabs of look-ups on public web
// pages, the parcel carriers and offline unit conversion.
#include "lookup/lookups.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;

namespace mosvel {
class RecordGrid;
}

namespace mosvel::lookup {

class LookupWindow : public QWidget {
    Q_OBJECT
public:
    explicit LookupWindow(QWidget *parent = nullptr);
    ~LookupWindow() override;

    void Form_Load();
    void Form_Unload();
    // The command buttons, by index.
    void Com_Click(int index);
    void SST_Click();
    void MSF_DblClick(int index);
    // The currency triggers.
    void Cmb_Click(int index);

    Lookups &lookups() { return *m_lookups; }
    QTabWidget *tabs() const { return SST; }
    QTabWidget *unitTabs() const { return SST1; }
    // None of these index accessors checks its index, so it must fit the array sizes below: grid
    // 0–4, text 0–14, combo 0–1, button 0–10.
    RecordGrid *grid(int index) const { return MSF[index]; }
    QLineEdit *text(int index) const { return Txt[index]; }
    // Only index 6 selects Txt6, and every other index yields Txt7; likewise reDownload yields
    // Chk3 for any index but 0.
    QPlainTextEdit *translationBox(int index) const { return index == 6 ? Txt6 : Txt7; }
    QComboBox *combo(int index) const { return Cmb[index]; }
    QCheckBox *reDownload(int index) const { return index == 0 ? Chk0 : Chk3; }
    QPushButton *button(int index) const { return Com[index]; }
    QDateEdit *date() const { return DTP0; }
    // The unit box `index` of a group (UL, UA, …).
    QLineEdit *unitBox(const QString &group, int index) const;
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildTrainPage(QWidget *page);
    void buildFlightPage(QWidget *page);
    void buildTranslationPage(QWidget *page);
    void buildVehiclePage(QWidget *page);
    void buildCarrierPage(QWidget *page);
    void buildUnitPages(QWidget *page);
    void buildCodePage(QWidget *page);
    void relayout();
    void unitChanged(const QString &group, int index);
    void setBusy(bool busy);
    void showStatus();
    void RestoreSizeThenPosition();

    // lookups() dereferences this without a null check, so it must be set before that accessor is
    // called.
    Lookups *m_lookups = nullptr;
    QTabWidget *SST = nullptr;
    QTabWidget *SST1 = nullptr;
    QWidget *PIC[7] = {};
    RecordGrid *MSF[5] = {};
    QLineEdit *Txt[15] = {};      // 6 and 7 are the translation boxes below
    QPlainTextEdit *Txt6 = nullptr;
    QPlainTextEdit *Txt7 = nullptr;
    QComboBox *Cmb[2] = {};
    QPushButton *Com[11] = {};
    QCheckBox *Chk0 = nullptr;
    QCheckBox *Chk3 = nullptr;
    QRadioButton *Op[3] = {};
    QDateEdit *DTP0 = nullptr;
    QGroupBox *Frm[3] = {};
    QLabel *m_status = nullptr;
    QHash<QString, QList<QLineEdit *>> m_units;
    bool m_converting = false;
};

} // namespace mosvel::lookup
