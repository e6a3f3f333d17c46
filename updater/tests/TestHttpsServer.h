#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslServer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <functional>

// What the server answers on one path.
struct TestResponse {
    enum class Delivery {
        whole,  // headers and body at once, then the connection closes
        stall,  // headers and the first stallAfter bytes, then nothing more
        drip,  // headers, then one byte every dripInterval
    };

    TestResponse(int status = 200, QByteArray body = {}) : status(status), body(std::move(body)) {}

    static TestResponse redirect(const QUrl& target)
    {
        TestResponse response(302);
        response.headers.append({"Location", target.toEncoded()});
        return response;
    }
    // With `count` more header lines of `size` bytes each ("X-Fill-N: …" and the line end).
    TestResponse&& withHeaderLines(int count, int size = 24) &&
    {
        for (int i = 0; i < count; ++i) {
            const QByteArray name = "X-Fill-" + QByteArray::number(i);
            headers.append({name, QByteArray(std::max<qsizetype>(1, size - name.size() - 4), 'f')});
        }
        return std::move(*this);
    }
    // The body sent in chunks of `chunk` bytes, as Transfer-Encoding chunked frames it.
    static TestResponse chunked(const QByteArray& body, qsizetype chunk)
    {
        QByteArray framed;
        for (qsizetype at = 0; at < body.size(); at += chunk) {
            const QByteArray part = body.mid(at, chunk);
            framed += QByteArray::number(part.size(), 16) + ";ext=1\r\n" + part + "\r\n";
        }
        framed += "0\r\nX-Trailer: done\r\n\r\n";
        TestResponse response(200, framed);
        response.declaresLength = false;
        response.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
        return response;
    }
    // The body ends when the connection closes.
    static TestResponse unannounced(QByteArray body)
    {
        TestResponse response(200, std::move(body));
        response.declaresLength = false;
        return response;
    }
    static TestResponse stalled(QByteArray body, qsizetype after)
    {
        TestResponse response(200, std::move(body));
        response.delivery = Delivery::stall;
        response.stallAfter = after;
        return response;
    }
    static TestResponse dripped(QByteArray body, std::chrono::milliseconds interval)
    {
        TestResponse response(200, std::move(body));
        response.delivery = Delivery::drip;
        response.dripInterval = interval;
        return response;
    }

    int status;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    bool declaresLength = true;
    Delivery delivery = Delivery::whole;
    qsizetype stallAfter = 0;
    std::chrono::milliseconds dripInterval{50};
};

// An HTTPS server on 127.0.0.1 in the test process, with certificates made at run time by
// the openssl command and signed by a test authority that the process's default TLS
// configuration trusts. Paths without a route answer 404. Serves while events are processed.
class TestHttpsServer : public QObject {
public:
    enum class Certificate {
        loopback,  // names IP:127.0.0.1
        otherName,  // names DNS:elsewhere.example only
    };

    explicit TestHttpsServer(Certificate certificate = Certificate::loopback);

    quint16 port() const { return server_.serverPort(); }
    QUrl url(const QString& path) const;
    // The same server and path under another host name, https://localhost.
    QUrl localhostUrl(const QString& path) const;

    void route(const QString& path, TestResponse response) { routes_.insert(path, std::move(response)); }
    // The paths requested so far, in order.
    const QStringList& requests() const { return requests_; }
    // The request line and headers of the last request for path, as they came.
    QByteArray lastRequestHead(const QString& path) const { return heads_.value(path); }

private:
    void serve(QSslSocket* socket);
    void respond(QSslSocket* socket, const QString& path, const QByteArray& request);

    QSslServer server_;
    QHash<QString, TestResponse> routes_;
    QStringList requests_;
    QHash<QString, QByteArray> heads_;
};

// Processes events until done() holds or the deadline passes; answers done().
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(10));
