#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QTcpServer>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: every GET gets the configured reply, and the
// head of every request is kept. It runs on the thread that made it, so the test must keep
// processing events while a client talks to it.
class LocalHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    LocalHttpServer();
    bool listening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& path) const;

    // The reply to every request.
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
    bool gzipBody = false; // send `body` gzip-encoded when the client accepts gzip
    int delayMs = 0;       // wait this long before answering

    QList<Request> requests;

    // A port on 127.0.0.1 where nobody listens (connections are refused).
    static quint16 ClosedPort();

private:
    void Serve(class QTcpSocket* socket);
    void Answer(QTcpSocket* socket, const Request& request);
    QTcpServer m_server;
};

// The gzip member (RFC 1952) holding `data` in stored deflate blocks.
QByteArray GzipStored(const QByteArray& data);
