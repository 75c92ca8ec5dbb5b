#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One HTTP GET, blocking, for use off the GUI thread. Compressed bodies (gzip, deflate) are
// asked for and unpacked.
struct HttpGetRequest {
    QString url;
    QList<QByteArray> headers; // "Name: value" lines
    QByteArray userAgent;
    int connectTimeoutMs = 15000;
    int timeoutMs = 30000; // the whole transfer
    // Polled while the transfer runs; true aborts it.
    std::function<bool()> cancelled;
};

struct HttpGetReply {
    bool ok = false; // a complete reply with a 2xx status
    long status = 0; // the HTTP status, 0 when none arrived
    QByteArray body; // unpacked
    QString error;   // why it failed, for the log
};

HttpGetReply HttpGet(const HttpGetRequest& request);
