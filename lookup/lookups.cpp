/*
 * Runs web look-ups for trains, flights, vehicle tables, translation, currency and input codes. It
 * drives one page object, m_page, through navigate, submit and click, cuts the wanted text out of
 * the page body off the UI thread, and then fills a RecordGrid or returns text. Each look-up holds
 * a BusyScope, which marks the object busy, resets m_stop and m_status, and closes the progress
 * window on every return. Train and vehicle results are cached by kind and key and are reread
 * unless reDownload is set. A failure leaves its message in m_status and returns early.
 */
#include "lookup/lookups.h"

#include "common/grid.h"
#include "common/helpers.h"
#include "common/pagecut.h"
#include "common/messages.h"
#include "common/numbertext.h"
#include "common/pinyin.h"
#include "common/progress.h"
#include "lookup/lookupdb.h"
#include "lookup/pagecuts.h"
#include "lookup/traindetails.h"
#include "platform/offthread.h"
#include "platform/registry.h"
#include "platform/webfetch.h"

#include <QFont>
#include <QFontMetrics>
#include <QTimer>
#include <QUrlQuery>

namespace mosvel::lookup {

namespace {

const QString kQuerying = QStringLiteral("正在查询，请稍候...");

// Reads Lookup/<key> from the suite settings, falling back to the built-in root, and passes it
// through SiteRoot.
QString site(const char *key, const char *fallback)
{
    return SiteRoot(
        platform::suiteSetting(QStringLiteral("Lookup/") + QLatin1String(key), QLatin1String(fallback)).toString());
}

// Grid colours are stored as &HBBGGRR numbers.
qint64 bgr(int r, int g, int b)
{
    // Red goes in the low byte. For example, bgr(102, 153, 204) = 102 + 153*256 + 204*65536 =
    // 0xCC9966.
    return qint64(r) | (qint64(g) << 8) | (qint64(b) << 16);
}

// A pointSize of 0 keeps the grid's size. A negative back leaves the background and alignment
// untouched, so only coloured cells are centred.
void styleCell(RecordGrid *grid, int row, int col, bool bold, bool underline, int pointSize, qint64 back)
{
    QFont f = grid->font();
    f.setBold(bold);
    f.setUnderline(underline);
    if (pointSize > 0)
        f.setPointSize(pointSize);
    grid->setCellFontAt(row, col, f);
    if (back >= 0) {
        grid->setCellBackColorAt(row, col, back);
        grid->setCellAlignmentAt(row, col, Qt::AlignCenter);
    }
}

// The head cells are larger and bold: widen their columns to their texts
// (a merged cell shares its width among its columns).
void fitStyledCells(RecordGrid *grid)
{
    // TextMatrix and the cell font are addressed with FixedRows added, while columnSpan takes the
    // plain row index. Columns only ever widen. For example, a text 186 px wide spanning 2 columns
    // needs (186+14)/2 = 100 px in each.
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const int row = r + grid->FixedRows();
            const QString text = grid->TextMatrix(row, c);
            if (text.isEmpty())
                continue;
            const int span = qMax(1, grid->columnSpan(r, c));
            const int need = (QFontMetrics(grid->CellFontAt(row, c)).horizontalAdvance(text) + 14) / span;
            for (int k = c; k < c + span; ++k) {
                if (grid->ColWidth(k) < PixelsToTwips(need))
                    grid->setColWidth(k, PixelsToTwips(need));
            }
        }
    }
}

// The vehicle grids: no fixed rows or columns, six columns.
void layOutVehicleGrid(RecordGrid *grid)
{
    // Spans and rows are cleared first, so no merge from an earlier table survives.
    grid->clearSpans();
    grid->setRows(0);
    grid->setFixedRows(0);
    grid->setFixedCols(0);
    grid->setCols(6);
    for (int c = 0; c < 6; ++c)
        grid->setTextMatrix(0, c, QString());
}

} // namespace

Sites Sites::fromSettings()
{
    Sites s;
    s.train = site("TrainSite", "http://www.huochepiao.com");
    s.flight = site("FlightSite", "http://flights.ctrip.com");
    s.currency = site("CurrencySite", "http://www.webmasterhome.cn");
    s.inputCode = site("InputCodeSite", "http://www.webmasterhome.cn");
    s.vehicle = site("VehicleSite", "http://www.ip138.com");
    s.translate = site("TranslateSite", "http://www.ip138.com");
    s.translatePage = site("TranslatePage", "https://translate.google.cn");
    return s;
}

// Scope guard: the destructor runs on every early return, so m_busy, the progress window and
// busyChanged(false) always end together.
struct Lookups::BusyScope {
    explicit BusyScope(Lookups *l) : m_l(l)
    {
        m_l->m_busy = true;
        m_l->m_stop = false;
        m_l->m_status.clear();
        emit m_l->busyChanged(true);
    }
    ~BusyScope()
    {
        m_l->m_busy = false;
        CloseProgress();
        emit m_l->busyChanged(false);
    }
    Lookups *m_l;
};

Lookups::Lookups(QWidget *form, QObject *parent) : QObject(parent), m_form(form), m_sites(Sites::fromSettings()) {}

Lookups::~Lookups()
{
    // m_details is created lazily by ShowTrainDetails and owned here.
    delete m_details;
}

// For example, 20000 polls give 75000 ms and 5000 give 18750 ms; -1 or 0 gives 30000 ms. The
// product is taken before dividing; 20000 gives 600000000, within int.
int Lookups::timeoutFor(int waitLimit) const
{
    // The look-ups name their waits in polls of the page; the default wait
    // (8000 polls) is 30 s here, the others in proportion.
    const int polls = waitLimit < 1 ? 8000 : waitLimit;
    return polls * 30000 / 8000;
}

// NotAPage and any unlisted result take the page's own explanation.
QString PageOutcomeText(platform::WebPage::Result r, const platform::WebPage &page)
{
    using R = platform::WebPage::Result;
    switch (r) {
    case R::Loaded:
        return {};
    case R::Cancelled:
        return QStringLiteral("查询已停止。");
    case R::TimedOut:
        return QStringLiteral("网页等待超时，请稍后再试。");
    case R::Refused:
        return QStringLiteral("网页中没有可用的查询表单或网址。");
    case R::NotAPage:
    default:
        return page.noPageText();
    }
}

// Every page step overwrites m_status, so the message left is from the last step taken.
bool Lookups::finish(platform::WebPage::Result r)
{
    m_status = PageOutcomeText(r, m_page);
    return r == platform::WebPage::Result::Loaded;
}

// The wait ends when the user stops the look-up or closes the progress window.
#define MOSVEL_WATCH_CANCEL                                                                                            \
    m_cancel = m_stop;                                                                                                 \
    QTimer watch;                                                                                                      \
    watch.setInterval(50);                                                                                             \
    connect(&watch, &QTimer::timeout, this, [this] { m_cancel = m_stop || !ProgressShown(); });                      \
    watch.start();

// m_cancel starts as m_stop and is refreshed every 50 ms by the watch timer. The timer fires only
// while the page's wait runs the event loop.
bool Lookups::navigate(const QString &url, int waitLimit)
{
    ++m_requests;
    MOSVEL_WATCH_CANCEL
    return finish(m_page.navigate(QUrl(url), timeoutFor(waitLimit), &m_cancel));
}

bool Lookups::submit(int form, int submitter, int waitLimit)
{
    // A negative index means the form was not found. This is reported as Refused without sending a
    // request or counting one.
    if (form < 0)
        return finish(platform::WebPage::Result::Refused);
    ++m_requests;
    MOSVEL_WATCH_CANCEL
    return finish(m_page.submit(form, submitter, timeoutFor(waitLimit), &m_cancel));
}

// Same rule as submit, for an element that was not found.
bool Lookups::click(int element, int waitLimit)
{
    if (element < 0)
        return finish(platform::WebPage::Result::Refused);
    ++m_requests;
    MOSVEL_WATCH_CANCEL
    return finish(m_page.click(element, timeoutFor(waitLimit), &m_cancel));
}

#undef MOSVEL_WATCH_CANCEL

// The work gets a copy of what it needs and runs off the UI thread, abandoned once m_stop is set
// or the progress window closes. On a stop, *out is untouched and m_status says the look-up was
// stopped.
template <class T>
bool Lookups::cutAside(std::function<T()> work, T *out)
{
    std::optional<T> r =
        platform::ComputeOffThread<T>(std::move(work), [this] { return m_stop || !ProgressShown(); });
    if (!r) {
        m_status = QStringLiteral("查询已停止。");
        return false;
    }
    *out = std::move(*r);
    return true;
}

// Rows are appended after the headers are set. Cells beyond the grid's column count are dropped,
// and short rows leave their remaining cells blank.
void Lookups::fillGrid(RecordGrid *grid, const QStringList &titles, const QList<QStringList> &rows)
{
    SetGridHeaders(grid, titles, titles);
    grid->beginBulkUpdate();
    for (const QStringList &row : rows) {
        const int r = grid->Rows();
        grid->setRows(r + 1);
        for (int c = 0; c < row.size() && c < grid->Cols(); ++c)
            grid->setTextMatrix(r, c, row.at(c));
    }
    grid->endBulkUpdate();
    grid->setVisible(true);
}

// A named form that is not found gives -1, which submit refuses.
bool Lookups::downloadTrainList(const QString &cls, const QString &key, const std::function<void()> &fillForm,
                                const QString &form, int waitLimit, const PageCut &cut, QString *text)
{
    if (!navigate(m_sites.train + QStringLiteral("/train/"), -1))
        return false;
    fillForm();
    if (!submit(m_page.formByName(form), -1, waitLimit))
        return false;
    return cutAndKeep(cls, key, cut, text);
}

// The cut runs on a copy of the body text. Only a found result is cached. When nothing is found,
// the cut text is still handed back and m_status is set to kNoLookupResult. Both cases return
// true, so callers tell them apart by m_status.
bool Lookups::cutAndKeep(const QString &cls, const QString &key, const PageCut &cut, QString *text)
{
    QPair<QString, bool> kept;
    if (!cutAside<QPair<QString, bool>>(
            [cut, page = m_page.bodyText()] {
                bool found = false;
                const QString t = cut(page, &found);
                return qMakePair(t, found);
            },
            &kept))
        return false;
    *text = kept.first;
    if (kept.second)
        SaveCachedResult(cls, key, *text);
    else
        m_status = kNoLookupResult;
    return true;
}

void Lookups::runTrainList(RecordGrid *grid, const QString &cls, const QString &key, bool reDownload,
                           const std::function<void()> &fillForm, const QString &form, int waitLimit,
                           const PageCut &cut, const QStringList &titles,
                           const std::function<QList<QStringList>(const QString &)> &rows)
{
    BusyScope busy(this);
    ShowProgress(kQuerying, 5, 0);
    // An empty cached text counts as no cache and triggers a download.
    QString text = reDownload ? QString() : LoadCachedResult(cls, key);
    bool ok = true;
    if (text.isEmpty())
        ok = downloadTrainList(cls, key, fillForm, form, waitLimit, cut, &text);
    QList<QStringList> found;
    // When the download failed, no rows are cut, and the grid below is still refilled with headers
    // and no rows. Only a stopped cut returns before that.
    if (ok && !cutAside<QList<QStringList>>([rows, text] { return rows(text); }, &found))
        return;
    StepProgress(1, QStringLiteral("pages"));
    fillGrid(grid, titles, found);
    StepProgress(1, QStringLiteral("pages"));
    AutoFormatGrid(m_form, grid, 0);
}

void Lookups::QueryTrainsByStation(RecordGrid *grid, const QString &station, bool reDownload)
{
    // The cleaned text serves as both the cache key and the form value. A station list waits 20000
    // polls, which is 75 s.
    const QString key = CleanTrainInput(station);
    runTrainList(
        grid, kClsStation, key, reDownload, [&] { m_page.setValue(m_page.elementById("stationname"), key); },
        QStringLiteral("bystation"), 20000, CutStationPage, StationTitles(),
        [root = m_sites.train](const QString &text) { return StationRows(text, root); });
}

void Lookups::QueryTrainByNumber(RecordGrid *grid, const QString &number, bool reDownload)
{
    const QString key = CleanTrainInput(number);
    runTrainList(
        grid, kClsTrain, key, reDownload, [&] { m_page.setValue(m_page.elementById("trainname"), key); },
        QStringLiteral("bytrain"), 5000, CutTrainNumberPage, TrainNumberTitles(),
        [root = m_sites.train + QStringLiteral("/train/")](const QString &text) { return TrainNumberRows(text, root); });
}

void Lookups::QueryTrainsByRoute(RecordGrid *grid, const QString &from, const QString &to, bool reDownload)
{
    const QString a = CleanTrainInput(from);
    const QString b = CleanTrainInput(to);
    // The two stations are joined with a bar into one key, filed under the same kind as train
    // numbers.
    runTrainList(
        grid, kClsTrain, a + QLatin1Char('|') + b, reDownload,
        [&] {
            m_page.setValue(m_page.elementById("from"), a);
            m_page.setValue(m_page.elementById("to"), b);
        },
        QStringLiteral("byroute"), 5000, CutRoutePage, RouteTitles(),
        [root = m_sites.train + QStringLiteral("/train/")](const QString &text) { return RouteRows(text, root); });
}

void Lookups::ShowTrainDetails(RecordGrid *grid, bool reDownload)
{
    const int row = grid->Row();
    // Only a data row can be opened: column 0 holds its page address and column 2 its cache key.
    if (grid->Rows() <= grid->FixedRows() || row < grid->FixedRows())
        return;
    const QString url = grid->TextMatrix(row, 0).trimmed();
    if (url.isEmpty())
        return;
    BusyScope busy(this);
    ShowProgress(kQuerying, 5, 0);
    const QString key = grid->TextMatrix(row, 2).trimmed();
    QString text = reDownload ? QString() : LoadCachedResult(kClsDetails, key);
    if (text.isEmpty()) {
        if (!navigate(url, -1) || !cutAndKeep(kClsDetails, key, CutTrainDetailsPage, &text))
            return;
        // A page without the timetable opens no empty details window.
        if (m_status == kNoLookupResult)
            return;
    }
    TrainDetails details;
    if (!cutAside<TrainDetails>([text] { return ParseTrainDetails(text); }, &details))
        return;
    // One details window is reused for every train.
    if (!m_details)
        m_details = new TrainDetailsWindow;
    StepProgress(1, QStringLiteral("pages"));
    m_details->showDetails(details);
    StepProgress(2, QStringLiteral("pages"));
}

void Lookups::searchFlights(RecordGrid *grid, const QString &from, const QString &to, const QDate &date,
                            const QStringList &titles, const char *button, const FlightRowsOf &rows)
{
    BusyScope busy(this);
    // The headers are set first, so a failed search leaves an empty grid with headers.
    SetGridHeaders(grid, titles, titles);
    ShowProgress(kQuerying, 5, 0);
    if (!navigate(m_sites.flight + QStringLiteral("/flights/Default.aspx"), -1))
        return;
    m_page.setValue(m_page.elementById("DEPART_CITY_input"), from);
    m_page.setValue(m_page.elementById("DEST_CITY_input"), to);
    // The date is sent as its midnight, formatted by DateTimeText.
    m_page.setValue(m_page.elementById("FLY_DATE"), DateTimeText(QDateTime(date, QTime(0, 0))));
    StepProgress(1, QStringLiteral("pages"));
    if (!click(m_page.elementById(QLatin1String(button)), 5000))
        return;
    using Cut = QPair<QList<QStringList>, bool>;
    Cut cut;
    if (!cutAside<Cut>(
            [rows, page = m_page.bodyText()] {
                bool found = false;
                QList<QStringList> r = rows(page, &found);
                return qMakePair(r, found);
            },
            &cut))
        return;
    // A page without the list is no answer, not an empty one.
    if (!cut.second) {
        m_status = kNoLookupResult;
        return;
    }
    StepProgress(1, QStringLiteral("pages"));
    fillGrid(grid, titles, cut.first);
    StepProgress(1, QStringLiteral("pages"));
    AutoFormatGrid(m_form, grid, 0);
}

void Lookups::GetAirTime(RecordGrid *grid, const QString &from, const QString &to, const QDate &date)
{
    searchFlights(grid, from, to, date, TimetableTitles(), "Button1", TimetableRows);
}

void Lookups::GetAirPrice(RecordGrid *grid, const QString &from, const QString &to, const QDate &date)
{
    searchFlights(grid, from, to, date, FareTitles(), "btnSearch", FareRows);
}

bool Lookups::vehicleRows(RecordGrid *grid, const QString &cls, const QString &page, int waitLimit, bool reDownload,
                          const QString &titleMarker, VehicleRowsOf rowsOf, QList<QList<VehicleCell>> *rows)
{
    // Each kind has one page, so the kind also serves as the cache key.
    QString text = reDownload ? QString() : LoadCachedResult(cls, cls);
    // The grid is hidden while it is rebuilt. Every failing return shows it again, and on success
    // the caller shows it.
    grid->setVisible(false);
    layOutVehicleGrid(grid);
    const bool download = text.isEmpty();
    if (download) {
        if (!navigate(m_sites.vehicle + page, waitLimit)) {
            grid->setVisible(true);
            return false;
        }
        text = m_page.bodyText();
    }
    using Cut = QPair<QList<QList<VehicleCell>>, bool>;
    Cut cut;
    if (!cutAside<Cut>(
            [text, titleMarker, rowsOf] {
                bool found = false;
                const QString table = CutVehicleTable(text, titleMarker, &found);
                return qMakePair(rowsOf(table), found);
            },
            &cut)) {
        grid->setVisible(true);
        return false;
    }
    // The whole page is kept, but only one that holds the table; a page
    // without it is said to hold no result rather than shown as an empty grid.
    if (!cut.second) {
        m_status = kNoLookupResult;
        grid->setVisible(true);
        return false;
    }
    if (download)
        SaveCachedResult(cls, cls, text);
    *rows = cut.first;
    return true;
}

void Lookups::QueryViolationSites(RecordGrid *grid, bool reDownload)
{
    BusyScope busy(this);
    ShowProgress(kQuerying, 5, 0);
    QList<QList<VehicleCell>> rows;
    if (!vehicleRows(grid, kClsViolations, QStringLiteral("/weizhang.htm"), 20000, reDownload,
                     QStringLiteral(">全国车辆交通违章查询表</"), ViolationRows, &rows))
        return;
    // Columns 0 to 2 have width 0 and hold each cell's link; columns 3 to 5 show the texts. Only
    // the first three cells of a row are used.
    for (int c = 0; c < 3; ++c)
        grid->setColWidth(c, 0);
    for (int c = 3; c < 6; ++c)
        grid->setColWidth(c, 3000);
    StepProgress(1, QStringLiteral("pages"));
    grid->setRows(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = 0; j < rows.at(i).size() && j < 3; ++j) {
            const VehicleCell &cell = rows.at(i).at(j);
            grid->setTextMatrix(i, j + 3, cell.text);
            grid->setTextMatrix(i, j, cell.link);
            if (cell.head) {
                // Head cells are bold 11 pt on blue and are underlined when they link. Other
                // linked cells are only underlined.
                styleCell(grid, i, j + 3, true, !cell.link.isEmpty(), 11, bgr(102, 153, 204));
                grid->setRowHeight(i, 300);
            } else if (!cell.link.isEmpty()) {
                styleCell(grid, i, j + 3, false, true, 0, -1);
            }
        }
    }
    grid->setVisible(true);
}

void Lookups::QueryPlateRegions(RecordGrid *grid, bool reDownload)
{
    BusyScope busy(this);
    ShowProgress(kQuerying, 5, 0);
    QList<QList<VehicleCell>> rows;
    if (!vehicleRows(grid, kClsPlates, QStringLiteral("/carlist.htm"), -1, reDownload,
                     QStringLiteral(">全国各地车牌查询表</"), PlateRows, &rows))
        return;
    StepProgress(1, QStringLiteral("pages"));
    grid->setRows(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QList<VehicleCell> &row = rows.at(i);
        for (int j = 0; j < row.size() && j < 6; ++j) {
            grid->setTextMatrix(i, j, row.at(j).text);
            if (row.at(j).head) {
                // Head cells in row 1 get a light green background, and those in every other row
                // get blue.
                styleCell(grid, i, j, true, false, 12, i == 1 ? bgr(229, 248, 203) : bgr(102, 153, 204));
                grid->setRowHeight(i, 300);
            }
        }
        // Neighbouring head cells with one text show as one cell.
        for (int j = 0; j < row.size() && j < 6;) {
            int k = j + 1;
            while (k < row.size() && k < 6 && row.at(j).head && row.at(k).head && row.at(k).text == row.at(j).text)
                ++k;
            if (k - j > 1)
                grid->setSpan(i - grid->FixedRows(), j, 1, k - j);
            j = k;
        }
    }
    // Auto-formatting comes first, so fitStyledCells only widens what it chose.
    AutoFormatGrid(m_form, grid, 0);
    fitStyledCells(grid);
    grid->setVisible(true);
}

QString Lookups::TranslateText(const QString &text)
{
    QString t = text;
    // Only spaces are trimmed; tabs and line breaks stay. Empty text sends no request.
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    if (t.isEmpty())
        return QString();
    BusyScope busy(this);
    ShowProgress(QStringLiteral("正在翻译，请稍候..."), 5, 0);
    if (!navigate(m_sites.translate + QStringLiteral("/tran.htm"), -1))
        return QString();
    // English text goes to form 3 (field 0, button field 6). Any other text goes to form 2 (field
    // 1, button field 4), with the answer read from element fyContent.
    if (IsEnglishText(t)) {
        const int form = m_page.formByIndex(3);
        m_page.setValue(m_page.formField(form, 0), t);
        if (!click(m_page.formField(form, 6), 5000))
            return QString();
        bool found = false;
        const QString result = EnglishResult(m_page.bodyText(), &found);
        if (!found)
            m_status = kNoLookupResult;
        return found ? result : QString();
    }
    const int form = m_page.formByIndex(2);
    m_page.setValue(m_page.formField(form, 1), t);
    if (!click(m_page.formField(form, 4), 5000))
        return QString();
    const int content = m_page.elementById("fyContent");
    if (content < 0) {
        m_status = kNoLookupResult;
        return QString();
    }
    QString result = m_page.outerText(content);
    // This text means the page had not filled in its translation when the wait ended.
    if (result == QStringLiteral("Loading...")) {
        m_status = QStringLiteral("网页没有给出译文。");
        return QString();
    }
    return result;
}

QString Lookups::GetCashNum(double amount, const QString &from, const QString &to)
{
    const QString a = CurrencyCode(from);
    const QString b = CurrencyCode(to);
    // An unknown currency on either side returns empty without a request.
    if (a.isEmpty() || b.isEmpty())
        return QString();
    BusyScope busy(this);
    ShowProgress(kQuerying, 2, 0);
    QUrl url(m_sites.currency + QStringLiteral("/hl.asp"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("from"), QString::fromLatin1(QUrl::toPercentEncoding(a)));
    q.addQueryItem(QStringLiteral("to"), QString::fromLatin1(QUrl::toPercentEncoding(b)));
    q.addQueryItem(QStringLiteral("q"), NumberText(amount));
    url.setQuery(q);
    // 10000 polls give 37500 ms.
    if (!navigate(url.toString(), 10000))
        return QString();
    bool found = false;
    const QString converted = CurrencyResult(m_page.bodyText(), &found);
    if (!found)
        m_status = kNoLookupResult;
    return found ? converted : QString();
}

void Lookups::GetInputCode(const QString &characters, QString *pinyin, QString *wubi)
{
    BusyScope busy(this);
    // The outputs are cleared first, so every failure returns them empty.
    pinyin->clear();
    wubi->clear();
    ShowProgress(kQuerying, 2, 0);
    if (!navigate(m_sites.inputCode + QStringLiteral("/wb/wb.asp"), -1))
        return;
    m_page.setValue(m_page.elementById("querykey"), characters);
    const int form = m_page.formByName(QStringLiteral("form1"));
    int button = -1;
    // The fields of form1 are scanned until formField returns a negative index. Without a Submit
    // field, the form is submitted as a whole.
    for (int i = 0, f; (f = m_page.formField(form, i)) >= 0; ++i) {
        if (m_page.attribute(f, QStringLiteral("id")) == u"Submit"
            || m_page.attribute(f, QStringLiteral("name")) == u"Submit") {
            button = f;
            break;
        }
    }
    StepProgress(1, QStringLiteral("pages"));
    if (!(button >= 0 ? click(button, 20000) : submit(form, -1, 20000)))
        return;
    bool found = false;
    InputCodes(m_page.bodyText(), pinyin, wubi, &found);
    if (!found) {
        m_status = kNoLookupResult;
        pinyin->clear();
        wubi->clear();
    }
}

// Works offline: no page, no BusyScope and no progress window.
QString Lookups::TransWordToPingyin(const QString &text)
{
    // Offline, from the suite's own table of pinyin initials.
    InitInitialTables();
    return GetInitials(text);
}

} // namespace mosvel::lookup
