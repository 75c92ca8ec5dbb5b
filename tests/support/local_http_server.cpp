/*
 * Runs a one-thread HTTP responder on the loopback address that tests point clients at. Each
 * accepted socket gets its own read handler in Serve, which gathers bytes until the blank line
 * ending the request head, parses the method, path and headers into `requests`, and then calls
 * Answer, at once or after `delayMs`. Answer builds the whole reply from the public reply fields,
 * writes it and closes the connection, so each connection carries one exchange. GzipStored and its
 * two helpers build the gzip bytes Answer sends when compression is asked for.
 */
#include "tests/support/local_http_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

LocalHttpServer::LocalHttpServer() {
    // Port 0 makes the system pick a free port, which port() then reports; if listening fails,
    // listening() is false and port() is 0.
    m_server.listen(QHostAddress::LocalHost, 0);
    // One newConnection signal can stand for several queued sockets, so the loop drains them all.
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) Serve(socket);
    });
}

QString LocalHttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LocalHttpServer::Serve(QTcpSocket* socket) {
    // The socket is deleted by the event loop after it disconnects, which is also why a delayed
    // answer must guard it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The buffer is held by shared pointer so every copy of the lambda shares it; it keeps partial
    // request heads across readyRead signals until the blank line arrives.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        // Only the head before the blank line is parsed and any body is dropped; lines are split
        // on the line feed and trimmed, which strips the carriage returns.
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        buffer->clear();
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // A line without a colon, or one that starts with a colon, is skipped; for a repeated
            // header name the later value replaces the earlier one.
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // The request is recorded before any delay, so a test sees it even if the client gives up
        // waiting.
        requests.append(request);
        if (delayMs <= 0) {
            Answer(socket, request);
            return;
        }
        // QPointer becomes null once the socket is deleted, so a client that hangs up during the
        // delay gets no write to a freed socket.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(delayMs, this, [this, guarded, request] {
            if (guarded) Answer(guarded, request);
        });
    });
}

void LocalHttpServer::Answer(QTcpSocket* socket, const Request& request) {
    QByteArray content = body;
    QByteArray extra;
    // The value match is case-sensitive and by substring, so "deflate, gzip" qualifies.
    if (gzipBody && request.headers.value("accept-encoding").contains("gzip")) {
        content = GzipStored(body);
        extra = "Content-Encoding: gzip\r\n";
    }
    // Only 200 and 404 get their usual reason phrases; every other status is sent with the word
    // "Status".
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Status";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: " + contentType + "\r\n" + extra;
    // The length counts the encoded bytes, and disconnectFromHost waits for pending data to be
    // written before closing.
    out += "Content-Length: " + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n";
    out += content;
    socket->write(out);
    socket->disconnectFromHost();
}

quint16 LocalHttpServer::ClosedPort() {
    QTcpServer probe;
    // The system picks a free port, and closing the probe leaves nothing listening there.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

namespace {
quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data) {
        crc ^= quint8(byte);
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // constant is XORed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
void AppendLe(QByteArray& out, quint32 value, int bytes) {
    // Writes the lowest `bytes` bytes of the value, least significant first.
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}
} // namespace

QByteArray GzipStored(const QByteArray& data) {
    // The fixed ten-byte header is followed by stored deflate blocks and an eight-byte trailer.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    qsizetype at = 0;
    // A do-while, so empty data still gets one final block of length 0 and the stream ends
    // properly.
    do {
        // A stored block holds at most 65535 bytes: 70000 bytes become a block of 65535 marked
        // not-last (0) and one of 4465 marked last (1).
        const quint32 chunk = quint32(qMin<qsizetype>(data.size() - at, 65535));
        const bool last = at + qsizetype(chunk) >= data.size();
        out.append(char(last ? 1 : 0));
        AppendLe(out, chunk, 2);
        // Each block's length is followed by its ones' complement, both as two little-endian
        // bytes.
        AppendLe(out, ~chunk & 0xFFFFu, 2);
        out.append(data.mid(at, chunk));
        at += chunk;
    } while (at < data.size());
    AppendLe(out, Crc32(data), 4);
    // The trailer ends with the CRC of the uncompressed data and its size modulo 2^32.
    AppendLe(out, quint32(data.size()), 4);
    return out;
}
