#pragma once

#include <OrvelAppUpdater/OrvelUpdater.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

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

// One GET of an update's manifest or archive. TLS settings start from the process's default
// configuration and certificate errors are never ignored. Qt reports every abort alike, so
// the transfer remembers why it aborted and reports that, never the reply's own text.
class UpdateTransfer final : public QObject {
public:
    // Called once, with the failure or with none when the whole body reached the sink; never
    // called once the transfer is destroyed.
    using Completion = std::function<void(const std::optional<UpdateTransferFailure>&)>;

    UpdateTransfer(QNetworkAccessManager& network, QNetworkRequest request, OrvelUpdateTransferLimits limits,
                   UpdateRedirectRule redirects, QIODevice& sink, Completion completion, QObject* parent);
    ~UpdateTransfer() override;

private:
    void received();
    void redirected(const QUrl& target);
    void abortWith(UpdateTransferFailure::Reason reason, const QString& description);
    void finished();

    QPointer<QNetworkReply> reply_;
    OrvelUpdateTransferLimits limits_;
    UpdateRedirectRule redirects_;
    QIODevice& sink_;
    Completion completion_;
    QTimer idle_;
    QTimer deadline_;
    qint64 received_ = 0;
    int redirectCount_ = 0;
    std::optional<UpdateTransferFailure> abortReason_;
};

}  // namespace OrvelAppUpdater
