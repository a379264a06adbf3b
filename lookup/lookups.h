#pragma once
// The web look-ups of the look-up window: each loads its page through one
// WebPage, keeps what it needs in the result cache where it has one, and
// fills the grid or boxes it is given. A page that does not arrive leaves
// the result empty and stores nothing.
#include "platform/webpage.h"

#include <QDate>
#include <QObject>
#include <QStringList>
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace mosvel {
class RecordGrid;
}

namespace mosvel::lookup {

struct VehicleCell;

// The sites the look-ups read; each is a setting of the suite
// (Lookup/TrainSite and so on) so another host can take its place.
struct Sites {
    QString train;
    QString flight;
    QString currency;
    QString inputCode;
    QString vehicle;
    QString translate;
    QString translatePage; // opened in the desktop's browser
    static Sites fromSettings();
};

// What a look-up tells the user when loading its page ended with r ("" once
// the page loaded); the page says why none came when it can tell (too large,
// no web module).
QString PageOutcomeText(platform::WebPage::Result r, const platform::WebPage &page);

class TrainDetailsWindow;

class Lookups : public QObject {
    Q_OBJECT
public:
    explicit Lookups(QWidget *form, QObject *parent = nullptr);
    ~Lookups() override;

    platform::WebPage &page() { return m_page; }
    Sites &sites() { return m_sites; }

    // True while a look-up waits for a page; no other may start then.
    bool busy() const { return m_busy; }
    // Ends the current wait (the look-up then shows nothing).
    void stop() { m_stop = true; }
    // What the last look-up came to ("" when it answered).
    QString status() const { return m_status; }
    // Pages requested so far (the cache spares requests).
    int requests() const { return m_requests; }

    // Trains.
    void QueryTrainsByStation(RecordGrid *grid, const QString &station, bool reDownload);
    void QueryTrainByNumber(RecordGrid *grid, const QString &number, bool reDownload);
    void QueryTrainsByRoute(RecordGrid *grid, const QString &from, const QString &to, bool reDownload);
    void ShowTrainDetails(RecordGrid *grid, bool reDownload);
    TrainDetailsWindow *detailsWindow() const { return m_details; }
    // Flights.
    void GetAirTime(RecordGrid *grid, const QString &from, const QString &to, const QDate &date);
    void GetAirPrice(RecordGrid *grid, const QString &from, const QString &to, const QDate &date);
    // Vehicles.
    void QueryViolationSites(RecordGrid *grid, bool reDownload);
    void QueryPlateRegions(RecordGrid *grid, bool reDownload);
    // Translation, currency and codes.
    QString TranslateText(const QString &text);
    QString GetCashNum(double amount, const QString &from, const QString &to);
    void GetInputCode(const QString &characters, QString *pinyin, QString *wubi);
    QString TransWordToPingyin(const QString &text);

signals:
    void busyChanged(bool busy);

private:
    // Loads a page while the progress window shows; false when it did not
    // arrive (status says why). waitLimit: the wait in polls as the look-ups
    // name it (-1 the default).
    bool navigate(const QString &url, int waitLimit);
    bool submit(int form, int submitter, int waitLimit);
    bool click(int element, int waitLimit);
    bool finish(platform::WebPage::Result r);
    // Runs a page cut aside while the progress window shows, so the window
    // stays live and the user can stop it: false (and the status says the
    // look-up was stopped) when stop() or a closed progress window came first.
    template <class T>
    bool cutAside(std::function<T()> work, T *out);
    int timeoutFor(int waitLimit) const;
    struct BusyScope;
    // Lays the grid out with the titles (as field names too) and adds the rows.
    void fillGrid(RecordGrid *grid, const QStringList &titles, const QList<QStringList> &rows);
    // The flight list of a page, and whether the page held it (pagecuts.h).
    using FlightRowsOf = QList<QStringList> (*)(const QString &page, bool *found);
    void searchFlights(RecordGrid *grid, const QString &from, const QString &to, const QDate &date,
                       const QStringList &titles, const char *button, const FlightRowsOf &rows);
    // A page cut (pagecuts.h): the kept part, and whether the page held
    // what the cut looks for.
    using PageCut = std::function<QString(const QString &page, bool *found)>;
    // The frame the three train lists share: the kept text unless a fresh
    // download is asked for, else the page loaded, filled, submitted, cut
    // and kept; then the grid laid out and filled.
    void runTrainList(RecordGrid *grid, const QString &cls, const QString &key, bool reDownload,
                      const std::function<void()> &fillForm, const QString &form, int waitLimit,
                      const PageCut &cut, const QStringList &titles,
                      const std::function<QList<QStringList>(const QString &)> &rows);
    bool downloadTrainList(const QString &cls, const QString &key, const std::function<void()> &fillForm,
                           const QString &form, int waitLimit, const PageCut &cut, QString *text);
    // Cuts the page aside into `text` and keeps the cut when the page held
    // what the cut looks for; false when the cut was stopped.
    bool cutAndKeep(const QString &cls, const QString &key, const PageCut &cut, QString *text);
    // The frame the two vehicle lists share: the grid hidden and laid out,
    // the kept page text unless a fresh download is asked for, else the
    // page (below the vehicle site) loaded and kept; then the table below
    // the title marker cut into rows aside. False, with the grid shown
    // again, when the page did not arrive or the cut was stopped.
    using VehicleRowsOf = QList<QList<VehicleCell>> (*)(const QString &table);
    bool vehicleRows(RecordGrid *grid, const QString &cls, const QString &page, int waitLimit, bool reDownload,
                     const QString &titleMarker, VehicleRowsOf rowsOf, QList<QList<VehicleCell>> *rows);

    QWidget *m_form;
    platform::WebPage m_page;
    Sites m_sites;
    bool m_busy = false;
    bool m_stop = false;
    bool m_cancel = false;
    QString m_status;
    int m_requests = 0;
    TrainDetailsWindow *m_details = nullptr;
};

} // namespace mosvel::lookup
