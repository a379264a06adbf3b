#pragma once
// Reading web pages without a browser, and asking whether a host answers.
//
// How to use it:
//   - One page, any caller:
//         platform::PageRequest req;
//         req.url = QUrl(QStringLiteral("http://host/path?q=") + QUrl::toPercentEncoding(keyword));
//         req.timeoutMs = 40000;
//         platform::PageReply r = platform::fetchPage(req);
//         if (r.outcome == platform::PageReply::Complete) use(r.text);
//     fetchPage waits in a nested event loop, so windows stay responsive; it
//     gives up at the deadline, when *req.cancel turns true, or when the body
//     passes req.maxBytes (the transfer is aborted there; the page so far is
//     kept, outcome TooLarge). A reply packed with gzip or deflate is
//     unpacked here and counted unpacked, so a packed bomb is cut at the cap
//     as quickly as a plain page; a damaged packing is a NetworkError. An HTTP error status (404, 500, ...) is no
//     answer: outcome HttpError, and its page is never decoded. A page nested
//     deeper, or making the HTML parser build more, than any real one
//     (pagedepth.h) is refused: outcome TooCostly. r.text
//     is the body decoded by the page's own charset (HTTP header, byte-order
//     mark or <meta>); gb2312/gbk pages are read as GB18030. Only http and
//     https URLs are fetched. Form submits: set req.postData (and
//     req.contentType); pass req.manager to keep cookies between requests.
//   - The hub's fetch with attempts and an end marker: FetchWebPage(...),
//     status "" when a page with the marker arrived, kFetchFailed otherwise.
//   - Reachability: checkReachable(url) opens (and closes) a TCP connection
//     to the URL's host and port; readFromHost() reads what a host sends.
//   - The network side (fetchPage, checkReachable, readFromHost) lives in a
//     module beside the programs, loaded at the first use: linking this
//     header's functions brings no Qt Network into a program. readCapped and
//     prepareCappedRequest are for programs that read replies themselves and
//     link mosvel_webnet.
//   - decodePage() alone when the bytes came some other way.
// Page text is outside input: never run it, never build SQL or paths from it.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QObject;
class QNetworkReply;
class QNetworkRequest;

namespace platform {

// No page the suite reads comes near this; a larger one is cut here.
inline constexpr qint64 kPageSizeCap = 4 * 1024 * 1024;

struct PageRequest {
    QUrl url;
    int timeoutMs = 30000;
    qint64 maxBytes = kPageSizeCap;
    const bool *cancel = nullptr;               // read while waiting; true gives up
    QList<QPair<QByteArray, QByteArray>> headers;
    bool post = false;
    QByteArray postData;
    QByteArray contentType = "application/x-www-form-urlencoded"; // for post
    QNetworkAccessManager *manager = nullptr;   // null: a fresh one, nothing kept
};

struct PageReply {
    // Unavailable: the network side (the web module) could not be loaded;
    // errorText then says why in Chinese, naming the file, for the user.
    enum Outcome { Complete, TimedOut, Cancelled, NetworkError, TooLarge, Refused, HttpError, TooCostly, Unavailable };
    Outcome outcome = NetworkError;
    int httpStatus = 0;      // 0 when no HTTP answer came
    QString errorText;       // for logs of the caller (for the user only as NoPageText gives it)
    // An HTTP error page is no answer: outcome HttpError, httpStatus >= 400;
    // its bytes stay in body for a log, but it is no page and has no text.
    QByteArray body;         // raw bytes (cut at maxBytes)
    QByteArray charset;      // the page's declared charset, lower case; "" when none
    QByteArray contentType;  // the Content-Type header as sent ("" when none)
    // The body is a web page: not empty, and of an HTML type (or of no stated
    // type and plain text). An image or a download is none, and its bytes
    // are never decoded into text.
    bool page = false;
    QString text;            // body decoded ("" when it is not a page)
    QUrl finalUrl;           // after redirects
    bool complete() const { return outcome == Complete; }
};

// Whether a body with this Content-Type header is a web page (see PageReply::page).
bool isWebPage(const QByteArray &body, const QByteArray &contentTypeHeader);

PageReply fetchPage(const PageRequest &request);

// How much of a reply the network layer may hold before we have taken it:
// beyond this it stops reading from the connection until we read, so a
// server sending without end costs no memory while the reader is busy.
inline constexpr qint64 kReplyReadBuffer = 64 * 1024;

// For a reply the caller does not wait for (no nested loop): takes what
// arrives into a body of at most maxBytes and aborts the transfer as soon as
// more comes. `done` runs once, when the reply has finished or been cut,
// with the body and whether it was cut; the reply is still valid then (its
// headers and error can be read) and is deleted later.
// A reply packed with gzip or deflate is unpacked here and its unpacked
// bytes count against the cap (a packed reply of gigabytes is cut there
// too); one whose packing is damaged is cut short (tooLarge, no body). The
// request must have passed prepareCappedRequest, else the network layer
// unpacks it out of the count.
void readCapped(QNetworkReply *reply, qint64 maxBytes,
                std::function<void(QNetworkReply *reply, const QByteArray &body, bool tooLarge)> done);
// Asks for the packings the capped readers unpack themselves.
void prepareCappedRequest(QNetworkRequest &request);

// The charset a page declares: a byte-order mark, else the Content-Type
// header's charset, else a <meta> in the first 4 KB. Lower case, "" when none.
QByteArray declaredCharset(const QByteArray &body, const QByteArray &contentTypeHeader);
// The body as text in its declared charset. gb2312, gbk and their aliases are
// decoded as GB18030 (a superset; the strict GB2312 decoder garbles GBK-only
// characters). Without a usable declaration: UTF-8 when the bytes are valid
// UTF-8, else GB18030, the code page the suite's pages were written in.
QString decodePage(const QByteArray &body, const QByteArray &contentTypeHeader,
                   QByteArray *charsetUsed = nullptr);

// True when a TCP connection to the URL's host (port from the URL, else 80 or
// 443) stands within the time.
bool checkReachable(const QUrl &url, int timeoutMs = 5000);

// A TCP connection to host:port that hands over what the host sends:
// `received` runs for each piece as it comes, `ended` once, when the host
// closed the connection (true) or it failed (false). The connection is an
// object under `parent`; deleting it ends the connection at once and calls
// neither again. Null when the network side cannot be loaded.
QObject *readFromHost(const QString &host, quint16 port, QObject *parent,
                      std::function<void(const QByteArray &)> received,
                      std::function<void(bool closedByHost)> ended);

// True for a host of this machine as QUrl::host() gives it: localhost, an
// IPv4 address of 127/8, ::1 or an IPv4 loopback written as IPv6. A name
// other than localhost is never looked up (false).
bool isLoopbackHost(const QString &host);

// The fetch status of a page that did not arrive complete with its marker.
inline const QString kFetchFailed = QStringLiteral("网络错误！");
// What a look-up says when no page came: nothing answered, or the answer was
// no web page (an image, a download, an empty reply).
inline const QString kPageNotOpened = QStringLiteral("网页没有打开，请检查网络连接或网址设置。");

// What a look-up says when a page was cut at the size cap.
inline const QString kPageTooLarge =
    QStringLiteral("网页太大（超过%1MB），没有打开。").arg(kPageSizeCap / (1024 * 1024));
// What the user is told when a fetch brought no page, by how it ended: a page
// past the size cap says so, a web module that could not be loaded is named,
// anything else is kPageNotOpened.
QString NoPageText(const PageReply &reply);

// One GET of `url` with "Time=hh:mm:ss" (the suite clock) appended so no
// cache answers. When the body arrives complete (within the size cap, with
// no HTTP error status, within the bounds of real pages) and is a web
// page, `page` receives it; when it also contains `endMarker`,
// every "<+>" in it becomes a line break and the status is "". Otherwise the
// status is kFetchFailed and `page` keeps what it held before (a late answer,
// or an answer that is no page) or the raw text that came. `exitFlag` (may be null) ends the wait at once.
// `noPage` (may be null) receives NoPageText when no page came, else "".
QString HttpGetOnce(const QString &url, QString &page, const QString &endMarker, int timeoutSecs,
                    const bool *exitFlag = nullptr, QString *noPage = nullptr);
// HttpGetOnce up to `attempts` times (at least once), stopping at the first
// that succeeds; the status (and `noPage`) of the last attempt made.
QString FetchWebPage(const QString &url, QString &page, const QString &endMarker, int timeoutSecs,
                     int attempts, const bool *exitFlag = nullptr, QString *noPage = nullptr);

} // namespace platform
