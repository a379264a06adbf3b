/*
 * Loopback test servers, plus helpers that build compressed HTTP replies. LoopbackHttpServer
 * gathers each connection's bytes until a whole request (head plus Content-Length body) is there.
 * It records the request, then answers from the per-path table that the serve calls fill, closing
 * after a fixed answer. LoopbackLineServer writes its reply as soon as it accepts a connection.
 * packed and packedZeros make deflate streams, and packedReply frames one as a 200 reply.
 */
#include "testing/loopserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <zlib.h>

namespace testing {

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::onConnection);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

// Port 0 lets the system choose a free port; port() and base() mean something only after this
// succeeded.
bool LoopbackHttpServer::listen() { return m_server->listen(QHostAddress::LocalHost, 0); }
quint16 LoopbackHttpServer::port() const { return m_server->serverPort(); }
QString LoopbackHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void LoopbackHttpServer::serve(const QString &path, const QByteArray &body,
                               const QByteArray &contentType, int status)
{
    // Any status other than 200 gets the reason phrase Error; for example, 404 gives "HTTP/1.1 404
    // Error".
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
                     + "\r\nContent-Type: " + contentType
                     + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nConnection: close\r\n\r\n" + body;
    // A later call for the same path replaces the earlier answer.
    m_answers.insert(path, Answer{raw, false});
}

void LoopbackHttpServer::serveRaw(const QString &path, const QByteArray &response)
{
    m_answers.insert(path, Answer{response, false});
}

void LoopbackHttpServer::serveNothing(const QString &path) { m_answers.insert(path, Answer{{}, true}); }

void LoopbackHttpServer::serveEndless(const QString &path, const QByteArray &head)
{
    // Here raw is only the head; sendEndless supplies the body.
    m_answers.insert(path, Answer{head, false, true});
}

void LoopbackHttpServer::sendEndless(QTcpSocket *socket, const QByteArray &head)
{
    // Raised here and lowered on disconnect, so endlessOpen is back at zero once every endless
    // client has closed.
    ++endlessOpen;
    const QByteArray block(64 * 1024, 'x');
    // Keeps about a megabyte queued: the client's reading sets the pace.
    const auto topUp = [this, socket, block] {
        // Queues 64 KiB blocks until at least 1 MiB is waiting. Each bytesWritten signal runs it
        // again to refill what the client has taken.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
            socket->write(block);
            // Counts bytes handed to the socket, some of which may still be queued.
            endlessSent += block.size();
        }
    };
    connect(socket, &QTcpSocket::bytesWritten, this, topUp);
    connect(socket, &QTcpSocket::disconnected, this, [this] { --endlessOpen; });
    socket->write(head);
    topUp();
}

int LoopbackHttpServer::hits(const QString &path) const
{
    int n = 0;
    // Only the path part is compared, so /a?x=1 and /a both count as hits for /a.
    for (const Request &r : requests)
        if (QUrl(QString::fromLatin1(r.target)).path() == path)
            ++n;
    return n;
}

void LoopbackHttpServer::onConnection()
{
    // Takes every pending connection, since one signal can stand for several.
    while (QTcpSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The partial-request buffer goes with the socket. deleteLater is used because the
            // signal comes from the socket itself.
            m_pending.remove(s);
            s->deleteLater();
        });
    }
}

void LoopbackHttpServer::onReadable(QTcpSocket *socket)
{
    // Bytes pile up per socket across readyRead calls until the blank line that ends the head
    // arrives.
    QByteArray &buf = m_pending[socket];
    buf += socket->readAll();
    const int headEnd = buf.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request req;
    // Lines are split on \n and trimmed, which drops the \r endings. Header names are lowercased,
    // and a repeated header replaces the earlier one.
    const QList<QByteArray> lines = buf.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    req.target = first.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0)
            req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing or unparsable Content-Length counts as 0, so a bodiless request is complete as
    // soon as its head is.
    const int length = req.headers.value("content-length").toInt();
    // For example, a head ending at offset 100 with length 10 needs 114 bytes buffered.
    if (buf.size() - headEnd - 4 < length)
        return; // the body is still on its way
    req.body = buf.mid(headEnd + 4, length);
    buf.clear();
    requests.append(req);

    const QString path = QUrl(QString::fromLatin1(req.target)).path();
    Answer a = m_answers.value(path);
    // An unknown path gets a default Answer, neither silent nor endless, carrying a 404 page.
    if (!m_answers.contains(path)) {
        const QByteArray body = "<html><body>not found</body></html>";
        a.raw = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    // In the silent case the request is recorded, and the connection stays open and unanswered.
    if (a.silent)
        return;
    if (a.endless) {
        sendEndless(socket, a.raw);
        return;
    }
    socket->write(a.raw);
    // Closes once the written bytes have gone out, matching the Connection: close header.
    socket->disconnectFromHost();
}

LoopbackLineServer::LoopbackLineServer(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            // Counted before the silent check, so silent connections count too.
            ++connections;
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            if (silent)
                continue;
            s->write(reply);
            s->disconnectFromHost();
        }
    });
}

LoopbackLineServer::~LoopbackLineServer() = default;
bool LoopbackLineServer::listen() { return m_server->listen(QHostAddress::LocalHost, 0); }
quint16 LoopbackLineServer::port() const { return m_server->serverPort(); }

QByteArray packed(const QByteArray &bytes, const QByteArray &how, qint64 times)
{
    z_stream z{};
    // zlib windowBits: 15+16 asks for the gzip wrapper, -15 for raw deflate, and 15 for the zlib
    // wrapper, which any other how also gets.
    const int bits = how == "gzip" ? 15 + 16 : how == "raw deflate" ? -15 : 15;
    if (deflateInit2(&z, 9, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return QByteArray();
    QByteArray out;
    char buffer[64 * 1024];
    // The input is fed into the same stream once per repetition, so memory follows the packed
    // size, not the unpacked size.
    for (qint64 i = 0; i < times; ++i) {
        const bool last = i + 1 == times;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || (last && z.avail_in > 0));
    }
    deflateEnd(&z);
    return out;
}

QByteArray packedZeros(qint64 mebibytes, const QByteArray &how)
{
    z_stream z{};
    const int bits = how == "gzip" ? 15 + 16 : how == "raw deflate" ? -15 : 15;
    // Below 2 MiB, or when zlib cannot start, the plain packer does the work; 0 or a negative
    // count gives one MiB.
    if (mebibytes < 2 || deflateInit2(&z, 9, Z_DEFLATED, bits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return packed(QByteArray(1 << 20, '\0'), how, qMax<qint64>(mebibytes, 1));
    const QByteArray zeros(1 << 20, '\0');
    const auto pack = [&](int flush) {
        QByteArray out;
        char buffer[64 * 1024];
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        // The finishing call feeds no input; it only closes the stream.
        z.avail_in = flush == Z_FINISH ? 0 : uInt(zeros.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
        return out;
    };
    // The first MiB's output also holds the stream header. After a full flush, the second MiB
    // packs to bytes that each later MiB would repeat. For example, 5 MiB is the first output,
    // again four times, then the finish.
    QByteArray out = pack(Z_FULL_FLUSH);
    const QByteArray again = pack(Z_FULL_FLUSH);
    out += again.repeated(mebibytes - 1);
    out += pack(Z_FINISH);
    deflateEnd(&z);
    return out;
}

QByteArray packedReply(const QByteArray &packedBody, const QByteArray &how, const QByteArray &contentType)
{
    // Both deflate forms are labelled deflate; only gzip gets its own name.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Encoding: "
        + (how == "gzip" ? QByteArray("gzip") : QByteArray("deflate")) + "\r\nContent-Length: "
        + QByteArray::number(packedBody.size()) + "\r\nConnection: close\r\n\r\n" + packedBody;
}

} // namespace testing
