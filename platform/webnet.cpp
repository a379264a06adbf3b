// The network side of the web functions, with Qt Network: built into the web
// module beside the programs (webmodule.cpp) and into the programs that read
// replies themselves (readCapped).
#include "platform/webaccess.h"

#include "platform/offthread.h"
#include "platform/pagedepth.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#include <zlib.h>

namespace platform {

namespace {

// Below this many characters a page is counted in well under a millisecond.
constexpr qsizetype kCountHereBelow = 128 * 1024;

// ---- bodies taken within the cap ----

void askForOwnDecoding(QNetworkRequest &request)
{
    // Set by us, the header keeps the network layer from unpacking the
    // reply itself: every byte it would unpack then passes our count.
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
}

// A reply's body as it comes: unpacked from its Content-Encoding here, the
// unpacked bytes counted against the cap, so a small packed reply of
// gigabytes is cut at the cap like a plain one.
class CappedBody {
public:
    explicit CappedBody(qint64 cap) : m_cap(qMax<qint64>(cap, 0)) {}
    ~CappedBody()
    {
        if (m_inflating)
            inflateEnd(&m_z);
    }
    CappedBody(const CappedBody &) = delete;
    CappedBody &operator=(const CappedBody &) = delete;

    // Takes what the reply holds; aborts it once the body passes the cap or
    // its packing is damaged. True when the body is complete so far.
    bool take(QNetworkReply *reply)
    {
        if (!m_started)
            start(reply);
        while (!tooLarge && !damaged && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(m_packing == None ? room() + 1 : kReplyReadBuffer);
            if (chunk.isEmpty())
                break;
            if (m_packing == None)
                append(chunk.constData(), chunk.size());
            else
                unpack(chunk);
        }
        if (tooLarge || damaged) {
            reply->abort();
            return false;
        }
        return true;
    }

    QByteArray body;
    bool tooLarge = false;
    bool damaged = false;

private:
    enum Packing { None, Gzip, Deflate };

    qint64 room() const { return qMax<qint64>(m_cap - body.size(), 0); }

    void start(QNetworkReply *reply)
    {
        m_started = true;
        const QByteArray coding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        // The network layer unpacked the reply itself (a caller that asked
        // for no packing of its own): the bytes come as they are.
        const bool ours = !reply->request().rawHeader("Accept-Encoding").isEmpty();
        if (!ours || coding.isEmpty() || coding == "identity")
            return;
        if (coding == "gzip" || coding == "x-gzip")
            m_packing = Gzip;
        else if (coding == "deflate")
            m_packing = Deflate;
        else {
            damaged = true;   // a packing we did not ask for
            return;
        }
        m_z = z_stream{};
        // 16: the gzip wrapper; 32: zlib or gzip, as found.
        if (inflateInit2(&m_z, m_packing == Gzip ? 15 + 16 : 15 + 32) != Z_OK) {
            damaged = true;
            return;
        }
        m_inflating = true;
    }

    void append(const char *data, qint64 size)
    {
        const qint64 fits = qMin(size, room());
        body.append(data, fits);
        if (fits < size)
            tooLarge = true;
    }

    void unpack(const QByteArray &packed)
    {
        if (m_ended)
            return;   // bytes after the packed stream's end are not part of the page
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        m_z.avail_in = uInt(packed.size());
        char out[64 * 1024];
        for (;;) {
            // Never more than one byte past the cap is unpacked.
            const uInt want = uInt(qMin<qint64>(sizeof out, room() + 1));
            m_z.next_out = reinterpret_cast<Bytef *>(out);
            m_z.avail_out = want;
            const int rc = inflate(&m_z, Z_NO_FLUSH);
            if (rc == Z_DATA_ERROR && m_packing == Deflate && !m_triedRaw && m_z.total_out == 0) {
                // "deflate" sent without its zlib wrapper, as some servers do.
                m_triedRaw = true;
                inflateEnd(&m_z);
                m_z = z_stream{};
                m_inflating = inflateInit2(&m_z, -15) == Z_OK;
                damaged = !m_inflating;
                if (damaged)
                    return;
                m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
                m_z.avail_in = uInt(packed.size());
                continue;
            }
            append(out, want - m_z.avail_out);
            if (tooLarge)
                return;
            if (rc == Z_STREAM_END) {
                m_ended = true;
                return;
            }
            if (rc == Z_BUF_ERROR)
                return;   // nothing more without more input
            if (rc != Z_OK) {
                damaged = true;
                return;
            }
            // A full output buffer may leave more unpacked bytes waiting.
            if (m_z.avail_in == 0 && m_z.avail_out > 0)
                return;
        }
    }

    qint64 m_cap;
    Packing m_packing = None;
    z_stream m_z{};
    bool m_started = false;
    bool m_inflating = false;
    bool m_ended = false;
    bool m_triedRaw = false;
};

// What a host sends over one TCP connection, handed over as it comes.
class HostReader : public QObject {
public:
    HostReader(const QString &host, quint16 port, QObject *parent, std::function<void(const QByteArray &)> received,
               std::function<void(bool)> ended)
        : QObject(parent), m_socket(new QTcpSocket(this)), m_received(std::move(received)), m_ended(std::move(ended))
    {
        connect(m_socket, &QTcpSocket::readyRead, this, [this] { pass(); });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            pass();
            end(true);
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            // The host's close comes as disconnected as well.
            if (e != QAbstractSocket::RemoteHostClosedError)
                end(false);
        });
        m_socket->connectToHost(host, port);
    }
    // Deleted: the connection ends at once, and nothing is called again.
    ~HostReader() override
    {
        m_done = true;
        m_socket->abort();
    }

private:
    void pass()
    {
        const QByteArray piece = m_socket->readAll();
        if (!m_done && !piece.isEmpty())
            m_received(piece);
    }
    void end(bool closedByHost)
    {
        if (m_done)
            return;
        m_done = true;
        m_ended(closedByHost);
    }

    QTcpSocket *m_socket;
    std::function<void(const QByteArray &)> m_received;
    std::function<void(bool)> m_ended;
    bool m_done = false;
};

} // namespace

namespace network {

PageReply fetchPage(const PageRequest &request)
{
    PageReply result;
    result.finalUrl = request.url;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.outcome = PageReply::Refused;
        result.errorText = QStringLiteral("only http and https pages are read");
        return result;
    }
    if (request.cancel && *request.cancel) {
        result.outcome = PageReply::Cancelled;
        return result;
    }

    std::unique_ptr<QNetworkAccessManager> own;
    QNetworkAccessManager *nam = request.manager;
    if (!nam) {
        own = std::make_unique<QNetworkAccessManager>();
        nam = own.get();
    }

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setMaximumRedirectsAllowed(5);
    for (const auto &h : request.headers)
        req.setRawHeader(h.first, h.second);
    askForOwnDecoding(req);
    if (request.post)
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    QPointer<QNetworkReply> reply = request.post ? nam->post(req, request.postData) : nam->get(req);
    reply->setReadBufferSize(kReplyReadBuffer);
    QEventLoop loop;
    bool finished = false;
    CappedBody capped(request.maxBytes);

    auto take = [&] {
        if (reply && !capped.take(reply))
            loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(qMax(request.timeoutMs, 0));
    QTimer poll;
    if (request.cancel) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (*request.cancel)
                loop.quit();
        });
        poll.start(20);
    }

    if (!reply->isFinished())
        loop.exec();
    else
        finished = true;

    if (reply) {
        if (finished && !capped.tooLarge && !capped.damaged)
            capped.take(reply);
        const bool tooLarge = capped.tooLarge;
        const QByteArray &body = capped.body;
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.finalUrl = reply->url();
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (tooLarge) {
            result.outcome = PageReply::TooLarge;
        } else if (capped.damaged) {
            result.outcome = PageReply::NetworkError;
            result.errorText = QStringLiteral("the reply's packing is damaged");
        } else if (finished) {
            if (reply->error() == QNetworkReply::NoError) {
                result.outcome = PageReply::Complete;
            } else {
                result.outcome = PageReply::NetworkError;
                result.errorText = reply->errorString();
            }
            // An error page ("404 找不到页面") is the server saying it has no
            // answer: never read as one. A redirect that was not followed (to
            // an address that is not a web page, or round in a loop) brought
            // no page either (NetworkError).
            if (result.httpStatus >= 400)
                result.outcome = PageReply::HttpError;
        } else if (request.cancel && *request.cancel) {
            result.outcome = PageReply::Cancelled;
        } else {
            result.outcome = PageReply::TimedOut;
        }
        result.body = body;
        result.contentType = contentType;
        // A damaged packing leaves only a garbled start: no page.
        result.page = result.httpStatus < 400 && !capped.damaged && isWebPage(body, contentType);
        if (result.page)
            result.text = decodePage(body, contentType, &result.charset);
        if (result.outcome == PageReply::Complete && result.page) {
            // Parsing a page nested deeper, or making the parser build
            // more, than any real one would take minutes and gigabytes: it
            // is refused. The count reads the whole page, so a large one is
            // counted aside while the caller's events run.
            std::optional<bool> beyond;
            if (result.text.size() < kCountHereBelow)
                beyond = pageBeyondLimits(result.text);
            else
                beyond = ComputeOffThread<bool>([text = result.text] { return pageBeyondLimits(text); },
                                                [cancel = request.cancel] { return cancel && *cancel; });
            if (!beyond)
                result.outcome = PageReply::Cancelled;
            else if (*beyond)
                result.outcome = PageReply::TooCostly;
            if (result.outcome != PageReply::Complete) {
                result.page = false;
                result.text.clear();
            }
        }
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    return result;
}

bool checkReachable(const QUrl &url, int timeoutMs)
{
    const QString host = url.host();
    if (host.isEmpty())
        return false;
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int port = url.port(tls ? 443 : 80);
    QTcpSocket socket;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(qMax(timeoutMs, 0), &loop, &QEventLoop::quit);
    socket.connectToHost(host, quint16(port));
    if (socket.state() != QAbstractSocket::ConnectedState
        && socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec();
    const bool ok = socket.state() == QAbstractSocket::ConnectedState;
    socket.abort();
    return ok;
}

QObject *readFromHost(const QString &host, quint16 port, QObject *parent,
                      std::function<void(const QByteArray &)> received, std::function<void(bool)> ended)
{
    return new HostReader(host, port, parent, std::move(received), std::move(ended));
}

} // namespace network

void readCapped(QNetworkReply *reply, qint64 maxBytes,
                std::function<void(QNetworkReply *, const QByteArray &, bool)> done)
{
    struct State {
        explicit State(qint64 cap) : body(cap) {}
        CappedBody body;
        bool reported = false;
    };
    auto state = std::make_shared<State>(maxBytes);
    reply->setReadBufferSize(kReplyReadBuffer);
    // abort() on a cut or damaged body: finished follows.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state] { state->body.take(reply); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, done] {
        if (state->reported)
            return;
        if (!state->body.tooLarge && !state->body.damaged)
            state->body.take(reply);
        state->reported = true;
        reply->deleteLater();
        // A damaged packing is cut short too: no page came.
        done(reply, state->body.damaged ? QByteArray() : state->body.body, state->body.tooLarge || state->body.damaged);
    });
}

void prepareCappedRequest(QNetworkRequest &request)
{
    askForOwnDecoding(request);
}

} // namespace platform
