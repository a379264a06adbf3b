/*
 * Qt Test cases for the platform web-fetch layer. They cover charset choice in decodePage, the
 * outcome, status and text of fetchPage, and the retrying hub fetches HttpGetOnce and
 * FetchWebPage. They also cover size and depth caps on plain, endless and packed replies, the
 * asynchronous readCapped reader, and loopback host recognition. Most slots pair with a _data
 * function, start a fresh LoopbackHttpServer, register canned or raw responses, fetch, and compare
 * every field the row names. The only shared state is the namespace helpers: a GBK-encoded sample
 * and a port that was just released.
 */
#include "platform/clock.h"
#include "platform/pagedepth.h"
#include "platform/webfetch.h"
#include "testing/hostilepages.h"
#include "testing/loopserver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringEncoder>
#include <QTcpServer>
#include <QtTest>

using namespace platform;
using testing::LoopbackHttpServer;

namespace {
// Characters outside GB2312 that a strict GB2312 decoder garbles.
const QString kGbkOnly = QStringLiteral("堃喆 邮编");

// Encodes with Qt's GBK codec, giving bytes that decode to the sample only under GBK or GB18030,
// so a decoder that kept strict GB2312 or fell back to UTF-8 would garble the text and fail the
// compare.
QByteArray gbk(const QString &s)
{
    QStringEncoder e("GBK");
    return e.encode(s);
}

// Binds an ephemeral localhost port, reads its number and releases it when the server is destroyed
// on return, so a later connection there is refused unless another process has taken the port in
// between.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort(); // nobody listens once it is gone
}
} // namespace

class TstWebFetch : public QObject {
    Q_OBJECT
private slots:
    // The used column is the codec name decodePage reports through its out pointer; every GB2312
    // or GBK case expects gb18030, the wider set that also holds the GBK-only characters.
    void decodesByDeclaredCharset_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("used");
        const QString t = kGbkOnly;
        // Trace: gbk(t) bytes with a gb2312 header must come back as exactly t, with gb18030
        // reported, so the declared name is widened rather than taken as given.
        QTest::newRow("header gb2312, GBK-only characters")
            << gbk(t) << QByteArray("text/html; charset=gb2312") << t << QByteArray("gb18030");
        QTest::newRow("header GBK upper case, quoted")
            << gbk(t) << QByteArray("text/html; charset=\"GBK\"") << t << QByteArray("gb18030");
        QTest::newRow("meta http-equiv gb2312")
            << QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>") + gbk(t)
            << QByteArray("text/html")
            << QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>") + t
            << QByteArray("gb18030");
        QTest::newRow("meta charset utf-8")
            << QByteArray("<meta charset=utf-8>") + t.toUtf8() << QByteArray() << QStringLiteral("<meta charset=utf-8>") + t
            << QByteArray("utf-8");
        // A header charset outranks a meta declaration: the body says gbk but holds UTF-8 bytes,
        // and the header's UTF-8 is what is used.
        QTest::newRow("header wins over meta")
            << QByteArray("<meta charset=gbk>") + t.toUtf8() << QByteArray("text/html;charset=UTF-8")
            << QStringLiteral("<meta charset=gbk>") + t << QByteArray("utf-8");
        // The three bytes are a UTF-8 byte-order mark; it outranks even a header naming gbk, and
        // it is dropped, since the expected text is t alone.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + t.toUtf8() << QByteArray("text/html; charset=gbk")
                                         << t << QByteArray("utf-8");
        QTest::newRow("nothing declared, UTF-8 bytes") << t.toUtf8() << QByteArray() << t << QByteArray("utf-8");
        QTest::newRow("nothing declared, GBK bytes") << gbk(t) << QByteArray() << t << QByteArray("gb18030");
        // A name no codec knows is ignored, and the bytes decide, as in the row with nothing
        // declared.
        QTest::newRow("unknown charset name") << gbk(t) << QByteArray("text/html; charset=x-nonsense") << t
                                              << QByteArray("gb18030");
        // A declaration the bytes do not fit is overridden: GBK bytes under a utf-8 header or meta
        // tag are still read as gb18030.
        QTest::newRow("says utf-8, sends GBK") << gbk(t) << QByteArray("text/html; charset=utf-8") << t
                                               << QByteArray("gb18030");
        QTest::newRow("meta utf-8, GBK bytes")
            << QByteArray("<meta charset=\"utf-8\">") + gbk(t) << QByteArray()
            << QStringLiteral("<meta charset=\"utf-8\">") + t << QByteArray("gb18030");
    }
    void decodesByDeclaredCharset()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QFETCH(QByteArray, used);
        QByteArray cs;
        // decodePage returns the decoded text and writes the chosen codec name into cs.
        QCOMPARE(decodePage(body, contentType, &cs), text);
        QCOMPARE(cs, used);
    }

    // Status 0 stands for no HTTP answer at all; the 302 rows keep the redirect's status while the
    // outcome is still a network error.
    void fetchOutcomes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("page") << "/page" << int(PageReply::Complete) << 200 << kGbkOnly;
        // An error status is no answer: its page is never read.
        QTest::newRow("404 page") << "/missing" << int(PageReply::HttpError) << 404 << QString();
        QTest::newRow("500 page") << "/broken" << int(PageReply::HttpError) << 500 << QString();
        // The depth boundary: kPageDepthCap - 1 unclosed divs is TooCostly, while kPageDepthCap -
        // 2 passes and its text is the served markup unchanged.
        QTest::newRow("nested past any real page") << "/deep" << int(PageReply::TooCostly) << 200 << QString();
        QTest::newRow("misnested formatting") << "/misnested" << int(PageReply::TooCostly) << 200 << QString();
        QTest::newRow("nested as deep as pages go") << "/deepest" << int(PageReply::Complete) << 200
                                                    << QString(QStringLiteral("<div>").repeated(kPageDepthCap - 2));
        QTest::newRow("no answer") << "/silent" << int(PageReply::TimedOut) << 0 << QString();
        // A redirect that is not followed brings no page.
        QTest::newRow("redirect to a file") << "/tofile" << int(PageReply::NetworkError) << 302 << QString();
        QTest::newRow("redirect loop") << "/loop" << int(PageReply::NetworkError) << 302 << QString();
    }
    // One server per row registers every path; /missing is never registered, and its row expects
    // 404 for it.
    void fetchOutcomes()
    {
        QFETCH(QString, path);
        QFETCH(int, outcome);
        QFETCH(int, status);
        QFETCH(QString, text);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/page", gbk(kGbkOnly), "text/html; charset=gb2312");
        server.serve("/broken", "<html><body>500 Internal Server Error</body></html>", "text/html", 500);
        server.serve("/deep", QByteArray("<div>").repeated(kPageDepthCap - 1));
        server.serve("/deepest", QByteArray("<div>").repeated(kPageDepthCap - 2));
        // Built by the hostile-pages helper; its row expects TooCostly although it is served with
        // status 200.
        server.serve("/misnested", testing::misnestedFormattingPage(50, 2100).toUtf8());
        server.serveNothing("/silent");
        // serveRaw sends these bytes verbatim, so the Location header can name a file URL, which a
        // plain serve call would not produce.
        server.serveRaw("/tofile", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\n"
                                   "Content-Type: text/html\r\nContent-Length: 5\r\n\r\nmoved");
        server.serveRaw("/loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\n"
                                 "Content-Type: text/html\r\nContent-Length: 5\r\n\r\nmoved");
        PageRequest req;
        req.url = QUrl(server.base() + path);
        // Only the silent path gets a short deadline, so the TimedOut row ends in 300 ms while the
        // others have ample time.
        req.timeoutMs = path == "/silent" ? 300 : 3000;
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.httpStatus, status);
        QCOMPARE(r.text, text);
    }

    // Only a web page is a page: a picture, a download or an empty answer
    // arrives complete but is never decoded into text, and the hub's fetch
    // keeps the page it held.
    void repliesThatAreNoPage_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("page");
        // The eight-byte PNG signature, then 4096 filler bytes from (i * 131 + 7) % 256: 0 gives
        // 7, 1 gives 138, 2 gives 13. Since 131 is odd, every 256 steps hit each byte value once.
        QByteArray picture("\x89PNG\r\n\x1a\n", 8);
        for (int i = 0; i < 4096; ++i)
            picture.append(char((i * 131 + 7) % 256));
        const QByteArray html = QStringLiteral("<html><body>甲乙 END</body></html>").toUtf8();
        QTest::newRow("picture") << picture << QByteArray("image/png") << false;
        QTest::newRow("download") << html << QByteArray("application/octet-stream") << false;
        QTest::newRow("plain text") << html << QByteArray("text/plain; charset=utf-8") << false;
        QTest::newRow("empty page") << QByteArray() << QByteArray("text/html") << false;
        // With no type given, content alone must decide: the PNG bytes are rejected here, while
        // the same HTML with no type is accepted below.
        QTest::newRow("picture without a type") << picture << QByteArray() << false;
        QTest::newRow("page") << html << QByteArray("text/html; charset=utf-8") << true;
        QTest::newRow("type in capitals") << html << QByteArray("Text/HTML") << true;
        QTest::newRow("xhtml") << html << QByteArray("application/xhtml+xml") << true;
        QTest::newRow("page without a type") << html << QByteArray() << true;
    }
    void repliesThatAreNoPage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, page);
        // isWebPage is checked directly first, then through fetchPage and HttpGetOnce, so all
        // three must agree on each row.
        QCOMPARE(isWebPage(body, contentType), page);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The head is written by hand so that an empty contentType can leave out the Content-Type
        // header entirely.
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\nConnection: close\r\n";
        if (!contentType.isEmpty())
            head += "Content-Type: " + contentType + "\r\n";
        server.serveRaw("/p", head + "\r\n" + body);
        PageRequest req;
        req.url = QUrl(server.base() + "/p");
        req.timeoutMs = 5000;
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), int(PageReply::Complete));
        QCOMPARE(r.page, page);
        // Text is decoded only for a page; a non-page still arrives Complete, but with empty text.
        QCOMPARE(r.text, page ? QString::fromUtf8(body) : QString());
        QString held = QStringLiteral("before");
        // The HTML holds the marker END, so a page fetch succeeds with an empty status string; the
        // plain-text and download rows hold END too, yet must fail and leave held untouched.
        QCOMPARE(HttpGetOnce(server.base() + "/p", held, "END", 5), page ? QString() : kFetchFailed);
        QCOMPARE(held, page ? QString::fromUtf8(body) : QStringLiteral("before"));
    }

    // The hub's fetch takes only an answer: a page that came with an error
    // status, whatever it holds (the marker too), leaves the page as it was.
    void attemptTakesOnlyAnAnswer_data()
    {
        // An empty result means success. A failed fetch either keeps the old page or, for a 200
        // reply without the marker, still takes in the raw page.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("page");
        const QByteArray marked = QStringLiteral("<body>北京 电信 END</body>").toUtf8();
        QTest::newRow("200, marked") << 200 << marked << QString() << QString::fromUtf8(marked);
        QTest::newRow("200, unmarked") << 200 << QByteArray("<body>系统维护中</body>") << kFetchFailed
                                       << QStringLiteral("<body>系统维护中</body>");
        QTest::newRow("404, marked") << 404 << marked << kFetchFailed << QStringLiteral("before");
        QTest::newRow("404 page") << 404 << QStringLiteral("<h1>404 NOT FOUND 找不到页面</h1>").toUtf8() << kFetchFailed
                                  << QStringLiteral("before");
        QTest::newRow("500, marked") << 500 << marked << kFetchFailed << QStringLiteral("before");
        // The marker is present, but 20000 open divs exceed the depth cap, so the page is refused
        // and held stays as it was.
        QTest::newRow("200, marked, nested past any real page")
            << 200 << QByteArray("<div>").repeated(20000) + marked << kFetchFailed << QStringLiteral("before");
    }
    void attemptTakesOnlyAnAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QString, page);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The fourth argument sets the status line, so the same body can be sent with 200, 404 or
        // 500.
        server.serve("/p", body, "text/html; charset=utf-8", status);
        QString held = QStringLiteral("before");
        QCOMPARE(HttpGetOnce(server.base() + "/p", held, "END", 5), result);
        QCOMPARE(held, page);
    }

    void refusedConnectionIsANetworkError()
    {
        PageRequest req;
        // Nothing listens on closedPort, so the connection is refused at once, rather than timing
        // out within the 3 s deadline.
        req.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()));
        req.timeoutMs = 3000;
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), int(PageReply::NetworkError));
        QVERIFY(r.text.isEmpty());
    }

    // Each URL has a scheme other than http or https, or no host; fetchPage must answer Refused
    // before sending anything, so the body stays empty.
    void onlyWebSchemesAreFetched_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
        QTest::newRow("data") << "data:text/html,hello";
        // Three slashes leave the host empty, so even the http scheme is not enough.
        QTest::newRow("no host") << "http:///x";
    }
    void onlyWebSchemesAreFetched()
    {
        QFETCH(QString, url);
        PageRequest req;
        req.url = QUrl(url);
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), int(PageReply::Refused));
        QVERIFY(r.body.isEmpty());
    }

    // maxBytes overrides the default cap: 200000 bytes are offered, and exactly the first 1000 are
    // kept with the outcome TooLarge.
    void largePagesAreCut()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/big", QByteArray(200000, 'a'), "text/plain");
        PageRequest req;
        req.url = QUrl(server.base() + "/big");
        req.maxBytes = 1000;
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), int(PageReply::TooLarge));
        QCOMPARE(r.body.size(), 1000);
    }

    // A server that never stops sending: the transfer ends at the cap, the
    // connection is closed, and far less than the whole stream is taken in.
    void endlessReplyIsCutAtTheCap_data()
    {
        QTest::addColumn<QByteArray>("head");
        // With no length and a close the server never makes, the stream has no end the client
        // could wait for.
        QTest::newRow("no length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n");
        // A declared length of 100000000000 bytes must not be trusted as a size to read up to.
        QTest::newRow("huge length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                                   "Content-Length: 100000000000\r\n\r\n");
    }
    void endlessReplyIsCutAtTheCap()
    {
        QFETCH(QByteArray, head);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serveEndless("/endless", head);
        // A manager of the test's own is passed in through req.manager, so its finished signal
        // shows how the client ended the transfer.
        QNetworkAccessManager nam;
        // How the transfer ended, as the client's reply saw it.
        QNetworkReply::NetworkError ending = QNetworkReply::NoError;
        connect(&nam, &QNetworkAccessManager::finished, &nam,
                [&ending](QNetworkReply *reply) { ending = reply->error(); });
        PageRequest req;
        req.url = QUrl(server.base() + "/endless");
        // The 60 s deadline is far longer than the fill should take, so TooLarge must come from
        // the cap, not from the timer.
        req.timeoutMs = 60000;
        req.manager = &nam;
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), int(PageReply::TooLarge));
        QCOMPARE(r.body.size(), kPageSizeCap);
        // The cut is the client's own, made at the cap: what the server wrote
        // into the connection meanwhile depends only on how fast the system
        // moved it, so it is not what is counted here.
        QCOMPARE(ending, QNetworkReply::OperationCanceledError);
        // endlessOpen falling to 0 shows that the server side saw the connection closed, not just
        // the reply abandoned.
        QTRY_COMPARE_WITH_TIMEOUT(server.endlessOpen, 0, 10000);
    }

    // A packed reply is unpacked here and counted unpacked: a page comes as
    // it was sent, a damaged packing brings none, and gigabytes packed into
    // a few hundred kilobytes are cut at the cap at once, not waited for
    // until the deadline.
    void packedReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("text");
        // Far more unpacked than one piece of the unpacker's output.
        const QByteArray page = gbk(kGbkOnly).repeated(20000);
        const QString text = kGbkOnly.repeated(20000);
        const QByteArray type = "text/html; charset=gbk";
        // The same page in each of the three packings must unpack to the full text.
        for (const QByteArray how : {QByteArray("gzip"), QByteArray("deflate"), QByteArray("raw deflate")})
            QTest::newRow(how.constData()) << testing::packedReply(testing::packed(page, how), how, type)
                                           << int(PageReply::Complete) << text;
        QByteArray damaged = testing::packed(page, "gzip");
        // Forty bytes from offset 20 are overwritten with 0x55, which breaks the gzip stream so
        // unpacking fails and no page is produced.
        damaged.replace(20, 40, QByteArray(40, '\x55'));
        QTest::newRow("damaged gzip") << testing::packedReply(damaged, "gzip", type) << int(PageReply::NetworkError)
                                      << QString();
        for (const QByteArray how : {QByteArray("gzip"), QByteArray("deflate")})
            QTest::newRow(("10 GiB of zeros, " + how).constData())
                << testing::packedReply(testing::packedZeros(10240, how), how) << int(PageReply::TooLarge) << QString();
    }
    void packedReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, outcome);
        QFETCH(QString, text);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // The reply is served raw, so its Content-Encoding header and packed body reach the client
        // exactly as built.
        server.serveRaw("/packed", reply);
        PageRequest req;
        req.url = QUrl(server.base() + "/packed");
        req.timeoutMs = 20000;
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), outcome);
        if (outcome == PageReply::TooLarge)
            QCOMPARE(r.body.size(), kPageSizeCap);
        else
            QCOMPARE(r.text, text);
        // The page flag follows the type, not completeness: a bomb cut at the cap is still marked
        // a page, and only the damaged packing is not.
        QCOMPARE(r.page, outcome != PageReply::NetworkError);

        // The hub's fetch gets the same: no page from a bomb.
        QString hubPage = QStringLiteral("before");
        // FetchWebPage gets the sample as its marker, a 20 s timeout and one attempt, so it must
        // fail when the cap is hit rather than retry.
        const QString status = FetchWebPage(server.base() + "/packed", hubPage, kGbkOnly, 20, 1);
        QCOMPARE(status, outcome == PageReply::Complete ? QString() : kFetchFailed);
        QCOMPARE(hubPage, outcome == PageReply::Complete ? text : QStringLiteral("before"));

        // And so does the asynchronous reader of a request made for it.
        QNetworkAccessManager nam;
        QNetworkRequest request(QUrl(server.base() + "/packed"));
        // The request is prepared by prepareCappedRequest before get, and readCapped then gives
        // the outcome through its callback.
        prepareCappedRequest(request);
        bool done = false, cut = false;
        QByteArray body;
        readCapped(nam.get(request), kPageSizeCap, [&](QNetworkReply *, const QByteArray &b, bool tooLarge) {
            done = true;
            cut = tooLarge;
            body = b;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        // The callback's cut flag is expected for the damaged row as well as the bombs; only a
        // complete unpacking clears it.
        QCOMPARE(cut, outcome != PageReply::Complete);
        if (outcome == PageReply::Complete)
            QCOMPARE(QStringDecoder("GB18030").decode(body).operator QString(), text);
    }

    // The asynchronous reader keeps to the same cap and reports the cut.
    void readCappedEndsEndlessReply()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serveEndless("/endless", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n");
        QNetworkAccessManager nam;
        // A plain request, not prepared by prepareCappedRequest; readCapped must cap it all the
        // same.
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(server.base() + "/endless")));
        // What the client took in from the connection, and how it ended.
        qint64 taken = -1;
        QNetworkReply::NetworkError ending = QNetworkReply::NoError;
        // downloadProgress reports the running byte count the reply has received; the last value
        // is kept.
        connect(reply, &QNetworkReply::downloadProgress, reply, [&taken](qint64 received, qint64) { taken = received; });
        connect(reply, &QNetworkReply::finished, reply, [&ending, reply] { ending = reply->error(); });
        bool done = false, cut = false;
        qsizetype size = 0;
        readCapped(reply, 100000, [&](QNetworkReply *, const QByteArray &body, bool tooLarge) {
            done = true;
            cut = tooLarge;
            size = body.size();
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QVERIFY(cut);
        QCOMPARE(size, 100000);
        // Ended by the client, having taken the cap and no more than its
        // read-ahead, however much the server managed to write meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(ending, QNetworkReply::OperationCanceledError, 10000);
        // The client may read ahead past the cap, but by no more than four of its read buffers,
        // however fast the server writes.
        QVERIFY2(taken >= 100000 && taken <= 100000 + 4 * kReplyReadBuffer, qPrintable(QString::number(taken)));
        QTRY_COMPARE_WITH_TIMEOUT(server.endlessOpen, 0, 10000);
    }

    void cancelFlagEndsTheWait()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serveNothing("/slow");
        bool cancel = false;
        // The timer fires only through an event loop, so this passes only if fetchPage keeps
        // processing events while it waits and rechecks the flag.
        QTimer::singleShot(50, [&] { cancel = true; });
        PageRequest req;
        req.url = QUrl(server.base() + "/slow");
        req.timeoutMs = 20000;
        req.cancel = &cancel;
        QElapsedTimer t;
        t.start();
        const PageReply r = fetchPage(req);
        QCOMPARE(int(r.outcome), int(PageReply::Cancelled));
        // Ten seconds is half the 20 s timeout, so a pass shows that the flag, not the deadline,
        // ended the wait.
        QVERIFY2(t.elapsed() < 10000, "the cancel flag did not end the wait");
    }

    void postSendsItsBody()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/form", "ok");
        PageRequest req;
        req.url = QUrl(server.base() + "/form");
        req.post = true;
        // The form data is already percent-encoded and must reach the server byte for byte as the
        // POST body.
        req.postData = "a=1&b=%E4%B8%AD";
        QVERIFY(fetchPage(req).complete());
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].method, QByteArray("POST"));
        QCOMPARE(server.requests[0].body, QByteArray("a=1&b=%E4%B8%AD"));
    }

    void attemptAddsTimeKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("target");
        // The key is appended as Time=HH:mm:ss, joined with ? for a bare path or & after an
        // existing query.
        QTest::newRow("without query") << "/p" << QByteArray("/p?Time=21:05:09");
        QTest::newRow("with query") << "/p?a=1" << QByteArray("/p?a=1&Time=21:05:09");
    }
    void attemptAddsTimeKey()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, target);
        // The expected targets carry 21:05:09, so HttpGetOnce must take the time from the clock
        // installed here, not from the system.
        FakeClock clock(QDateTime(QDate(2024, 1, 15), QTime(21, 5, 9)));
        ScopedClock use(&clock);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/p", "END");
        QString page;
        QCOMPARE(HttpGetOnce(server.base() + path, page, "END", 5), QString());
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests[0].target, target);
        // A GET whose request still carries a text/xml Content-Type header.
        QCOMPARE(server.requests[0].headers.value("content-type"), QByteArray("text/xml"));
    }

    void attemptsAndMarker_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("hits");
        // Once the marker is found, FetchWebPage stops after one request and turns each <+> into
        // CR LF.
        QTest::newRow("marker: one request, <+> becomes a line break")
            << "/marked" << 5 << QString() << QStringLiteral("甲\r\n乙 Finished") << 1;
        QTest::newRow("no marker: every attempt, raw page kept")
            << "/unmarked" << 3 << kFetchFailed << QStringLiteral("甲<+>乙") << 3;
        QTest::newRow("late: page as before") << "/silent" << 2 << kFetchFailed << QStringLiteral("before") << 2;
        // An attempt count of 0 is raised to one request, not taken as none.
        QTest::newRow("attempts below one still try once") << "/unmarked" << 0 << kFetchFailed
                                                           << QStringLiteral("甲<+>乙") << 1;
    }
    void attemptsAndMarker()
    {
        QFETCH(QString, path);
        QFETCH(int, attempts);
        QFETCH(QString, status);
        QFETCH(QString, page);
        QFETCH(int, hits);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serve("/marked", QStringLiteral("甲<+>乙 Finished").toUtf8());
        server.serve("/unmarked", QStringLiteral("甲<+>乙").toUtf8());
        server.serveNothing("/silent");
        QString got = QStringLiteral("before");
        // Timeouts are whole seconds; the silent case waits one per attempt.
        QCOMPARE(FetchWebPage(server.base() + path, got, "Finished", 1, attempts), status);
        QCOMPARE(got, page);
        // QTRY waits, since the server may record the last hit after the client has returned.
        QTRY_COMPARE(server.hits(path), hits);
    }

    void exitFlagEndsTheAttempts()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.serveNothing("/silent");
        bool exiting = false;
        QTimer::singleShot(50, [&] { exiting = true; });
        QString page;
        QElapsedTimer t;
        t.start();
        // Five attempts of 30 s each could take minutes; the exit flag set at 50 ms must end the
        // first wait and stop any retry, hence one hit and under 10 s.
        QCOMPARE(FetchWebPage(server.base() + "/silent", page, "x", 30, 5, &exiting), kFetchFailed);
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(server.hits("/silent"), 1);
    }

    void reachability()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        QVERIFY(checkReachable(QUrl(server.base() + "/")));
        // A refused port and a string with no scheme or host must both report unreachable.
        QVERIFY(!checkReachable(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()))));
        QVERIFY(!checkReachable(QUrl(QStringLiteral("nohost"))));
    }

    // Hosts of this machine, as a URL names them in any of its forms.
    void loopbackHosts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("localhost") << "http://localhost:8080/" << true;
        QTest::newRow("LOCALHOST") << "http://LOCALHOST/" << true;
        QTest::newRow("127.0.0.1") << "http://127.0.0.1/" << true;
        QTest::newRow("127.1 (short form)") << "http://127.1/" << true;
        QTest::newRow("127.255.3.9") << "https://127.255.3.9/" << true;
        QTest::newRow("::1") << "http://[::1]:13/" << true;
        QTest::newRow("::1 written out") << "http://[0:0:0:0:0:0:0:1]/" << true;
        QTest::newRow("IPv4 loopback as IPv6") << "http://[::ffff:127.0.0.1]/" << true;
        QTest::newRow("128.0.0.1") << "http://128.0.0.1/" << false;
        QTest::newRow("10.0.0.1") << "http://10.0.0.1/" << false;
        QTest::newRow("::2") << "http://[::2]/" << false;
        QTest::newRow("other IPv4 as IPv6") << "http://[::ffff:8.8.8.8]/" << false;
        QTest::newRow("a name that looks near") << "http://localhost.example.com/" << false;
        QTest::newRow("127.0.0.1 as a name's start") << "http://127.0.0.1.example.com/" << false;
        QTest::newRow("no host") << "file:///tmp/x" << false;
    }
    void loopbackHosts()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopback);
        // Only the host is passed, so the file URL arrives as an empty host and must not count as
        // loopback.
        QCOMPARE(isLoopbackHost(QUrl(url).host()), loopback);
    }
};

// Runs the tests under a console application with no GUI; the moc include supplies the Q_OBJECT
// code for the class declared in this file.
QTEST_GUILESS_MAIN(TstWebFetch)
#include "tst_webfetch.moc"
