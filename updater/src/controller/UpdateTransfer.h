#pragma once

#include <OrvelAppUpdater/OrvelUpdater.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QIODevice;
class QSslSocket;

namespace OrvelAppUpdater {

// Where a request may be redirected to: https only, to one of these lower-case hosts.
struct UpdateRedirectRule {
    QSet<QString> allowedHosts;
    bool allows(const QUrl& target) const;
};

// Why a request ended without a body.
struct UpdateTransferFailure {
    enum class Reason { network, status, redirect, stalled, deadline, tooLarge, write };
    Reason reason;
    QString description;  // the text a user is shown after the failure's prefix
};

// What the answers to one request may hold besides the body: header lines (interim answers
// and chunked trailers included) and bytes of status and header lines. Past either, the
// answer counts as larger than the request may receive.
inline constexpr int maximumHeaderLines = 100;
inline constexpr qint64 maximumHeadBytes = 64 * 1024;

// One GET of an update's manifest or archive over HTTP/1.1 and TLS, a connection per
// request. TLS settings start from the process's default configuration and certificate
// errors are never ignored. The transfer reads the answer itself so that everything the
// server sends, its head too, is bounded: the head by the limits above, the body by the
// request's limits.
class UpdateTransfer final : public QObject {
public:
    // Called once, with the failure or with none when the whole body reached the sink; never
    // called once the transfer is destroyed.
    using Completion = std::function<void(const std::optional<UpdateTransferFailure>&)>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    UpdateTransfer(const QUrl& url, Headers headers, OrvelUpdateTransferLimits limits, UpdateRedirectRule redirects,
                   QIODevice& sink, Completion completion, QObject* parent);
    ~UpdateTransfer() override;

private:
    enum class Phase { head, body, chunkSize, chunkData, chunkEnd, trailers };

    void request(const QUrl& url);
    void received();
    // Each consumes what it can of buffer_; false when it needs more bytes or the transfer ended.
    bool readHead();
    bool readBody();
    bool readChunkSize();
    bool readChunkEnd();
    bool readTrailers();
    // The next line of buffer_ without its line end, counted against the head's byte limit.
    std::optional<QByteArray> headLine();
    // False, the transfer ended, past the head's line limit.
    bool countHeaderLine();
    void answered(int status, const QHash<QByteArray, QByteArray>& headers);
    void disconnected();
    void fail(UpdateTransferFailure::Reason reason, const QString& description);
    void finish(const std::optional<UpdateTransferFailure>& failure);

    QUrl url_;
    Headers headers_;
    OrvelUpdateTransferLimits limits_;
    UpdateRedirectRule redirects_;
    QIODevice& sink_;
    Completion completion_;
    QPointer<QSslSocket> socket_;
    QTimer idle_;
    QTimer deadline_;
    QByteArray buffer_;
    qsizetype scanned_ = 0;  // of buffer_, known to hold no line end
    Phase phase_ = Phase::head;
    std::optional<int> status_;  // of the head being read
    QHash<QByteArray, QByteArray> fields_;
    int headerLines_ = 0;
    qint64 headBytes_ = 0;
    std::optional<qint64> remaining_;  // of the body or the current chunk; none: until the connection ends
    qint64 received_ = 0;
    int redirectCount_ = 0;
    bool ended_ = false;
};

}  // namespace OrvelAppUpdater
