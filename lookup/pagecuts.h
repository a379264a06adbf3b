#pragma once
// What the look-ups read out of their pages: pure text work on the page
// text of platform::WebPage (its serialisation fixes the markers below).
// No widgets and no network here.
#include <QList>
#include <QString>
#include <QStringList>

namespace mosvel::lookup {

// Quote characters are taken out of the inputs of the train look-ups,
// leading and trailing blanks too.
QString CleanTrainInput(const QString &text);

// ---- trains ----
// The part of each result page that is kept in the cache. `found` (may be
// null) says whether the page held every marker the cut looks for: only
// such a cut is kept, so a page of another kind (a notice, an error page)
// is asked again next time.
QString CutStationPage(const QString &page, bool *found = nullptr);
QString CutTrainNumberPage(const QString &page, bool *found = nullptr);
QString CutRoutePage(const QString &page, bool *found = nullptr);
QString CutTrainDetailsPage(const QString &page, bool *found = nullptr);
// Grid rows (every column, column 0 the detail page's address, column 1 the
// running number) of a kept text. root: the site's address; trainPage:
// root + "/train/".
QList<QStringList> StationRows(const QString &text, const QString &root);
QList<QStringList> TrainNumberRows(const QString &text, const QString &trainPage);
QList<QStringList> RouteRows(const QString &text, const QString &trainPage);
// Column titles of the three grids.
QStringList StationTitles();
QStringList TrainNumberTitles();
QStringList RouteTitles();

struct TrainDetails {
    QString title;
    QStringList summary;       // three cells, or empty when the page has fewer
    QList<QStringList> stops;  // running number then five cells
};
TrainDetails ParseTrainDetails(const QString &text);
QStringList TrainStopTitles();

// ---- vehicles ----
// The table between a title marker and the next TBODY; `found` as above.
QString CutVehicleTable(const QString &page, const QString &titleMarker, bool *found = nullptr);
struct VehicleCell {
    QString text;
    QString link;
    bool head = false;
};
// Page rows by their number in the cut text; rows that are not shown are
// empty lists.
QList<QList<VehicleCell>> ViolationRows(const QString &table);
QList<QList<VehicleCell>> PlateRows(const QString &table);

// ---- flights ----
QStringList TimetableTitles();
QStringList FareTitles();
// Rows of twelve columns (column 0 empty, column 1 the number). `found`
// (may be null): the page held the list's head and body, so no rows means
// no flights rather than another page.
QList<QStringList> TimetableRows(const QString &page, bool *found = nullptr);
QList<QStringList> FareRows(const QString &page, bool *found = nullptr);

// ---- currency and codes ----
// The ISO code of a currency entry ("美元USDollar.USD" gives USD).
QString CurrencyCode(const QString &entry);
// The 159 entries of the currency boxes.
const QStringList &CurrencyEntries();
// The converted amount of a result page. `found` (may be null): the page
// held the result table and its cell; any other page (a notice, the site's
// front page) gives a number read from elsewhere, which is no answer.
QString CurrencyResult(const QString &page, bool *found = nullptr);
// Pinyin and wubi codes of a result page; `found` as above (every cell the
// cut looks for was there).
void InputCodes(const QString &page, QString *pinyin, QString *wubi, bool *found = nullptr);

// ---- translation ----
// True when the text goes from English to Chinese (its first character is
// an ASCII letter).
bool IsEnglishText(const QString &trimmedText);
// The Chinese of an English result page; `found`: both of its markers were there.
QString EnglishResult(const QString &page, bool *found = nullptr);

} // namespace mosvel::lookup
