#pragma once
// Loopback servers for tests of web pages and line services: they listen on
// 127.0.0.1 on a free port and answer from the test's event loop, so tests
// wait for them with QTRY_ or a nested loop.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace testing {

// A small HTTP/1.1 server: one fixed answer per path (query ignored); an
// unknown path gets a 404 page.
class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:PORT"
    QString base() const;

    void serve(const QString &path, const QByteArray &body,
               const QByteArray &contentType = "text/html; charset=utf-8", int status = 200);
    // The bytes are written as they stand (status line and headers included).
    void serveRaw(const QString &path, const QByteArray &response);
    // The request is read and never answered (the connection stays open).
    void serveNothing(const QString &path);
    // The head (status line and headers) and then body bytes without end,
    // as fast as the client takes them, until the client closes.
    void serveEndless(const QString &path, const QByteArray &head);
    // Body bytes the endless answers have written, and whether every one of
    // their connections has been closed by the client.
    qint64 endlessSent = 0;
    int endlessOpen = 0;

    struct Request {
        QByteArray method;
        QByteArray target;   // path and query as sent
        QByteArray body;
        QHash<QByteArray, QByteArray> headers; // names lower case
    };
    QList<Request> requests;
    // The requests whose path is this one.
    int hits(const QString &path) const;

private:
    void onConnection();
    void onReadable(QTcpSocket *socket);
    struct Answer {
        QByteArray raw;
        bool silent = false;
        bool endless = false;
    };
    void sendEndless(QTcpSocket *socket, const QByteArray &head);
    QTcpServer *m_server;
    QHash<QString, Answer> m_answers;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// The bytes, repeated `times` times, packed as an HTTP reply's
// Content-Encoding carries them: "gzip", "deflate" (with the zlib wrapper)
// or "raw deflate"; made in pieces, so a packed bomb of gigabytes needs no
// more than its packed size here.
QByteArray packed(const QByteArray &bytes, const QByteArray &how, qint64 times = 1);
// `mebibytes` MiB of zero bytes packed so, quickly: each MiB is packed
// alone (a full flush), so all but the first pack to the same bytes, which
// are repeated. Its closing checksum covers only the first two MiB: a reader
// that keeps to its cap stops long before it.
QByteArray packedZeros(qint64 mebibytes, const QByteArray &how);
// A reply of status 200 whose body is packed so (headers included).
QByteArray packedReply(const QByteArray &packedBody, const QByteArray &how,
                       const QByteArray &contentType = "text/html; charset=utf-8");

// A server that writes one fixed text on each connection and closes it (the
// DAYTIME way), or with silent set, accepts and says nothing.
class LoopbackLineServer : public QObject {
    Q_OBJECT
public:
    explicit LoopbackLineServer(QObject *parent = nullptr);
    ~LoopbackLineServer() override;
    bool listen();
    quint16 port() const;
    QByteArray reply;
    bool silent = false;
    int connections = 0;
private:
    QTcpServer *m_server;
};

} // namespace testing
