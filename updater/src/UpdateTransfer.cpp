/*
 * Streams the body of one GET into a sink and reports the outcome once. The reply's signals and
 * two timers drive it: a breach noticed while the reply is running goes to abortWith, which
 * records the reason and aborts, and the reply's finished signal then leads to finished(), where
 * the result is chosen and handed over. The transfer deletes itself after reporting; destroying it
 * sooner aborts the request silently. After a failure the sink may hold part of a body.
 */
#include "UpdateTransfer.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <algorithm>

namespace OrvelAppUpdater {
namespace {

constexpr int maximumRedirects = 5;
constexpr qint64 readChunk = 64 * 1024;

QString redirectText()
{
    return QStringLiteral("The update server redirected to an address that is not allowed.");
}

QString statusText(int status)
{
    return QStringLiteral("The update server answered with HTTP status %1.").arg(status);
}

}  // namespace

bool UpdateRedirectRule::allows(const QUrl& target) const
{
    // Hosts must match in full: listing "example.org" does not admit "cdn.example.org".
    return target.isValid() && target.scheme() == QStringLiteral("https") &&
           allowedHosts.contains(target.host().toLower());
}

UpdateTransfer::UpdateTransfer(QNetworkAccessManager& network, QNetworkRequest request, OrvelUpdateTransferLimits limits,
                               UpdateRedirectRule redirects, QIODevice& sink, Completion completion, QObject* parent)
    : QObject(parent), limits_(limits), redirects_(std::move(redirects)), sink_(sink), completion_(std::move(completion))
{
    request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    // Under this policy Qt waits at each redirect until redirectAllowed is emitted, which gives
    // redirected() its say before the next address is contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects);
    reply_ = network.get(request);

    idle_.setSingleShot(true);
    idle_.setInterval(limits_.idle);
    connect(&idle_, &QTimer::timeout, this, [this] {
        abortWith(UpdateTransferFailure::Reason::stalled, QStringLiteral("The update server stopped sending data."));
    });
    // Unlike the idle timer, this one is never restarted. With 20 seconds idle and 60 overall, a
    // server sending one byte every 10 seconds never counts as stalled but is cut off after 60.
    deadline_.setSingleShot(true);
    deadline_.setInterval(limits_.overall);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        abortWith(UpdateTransferFailure::Reason::deadline,
                  QStringLiteral("The update server did not finish sending in time."));
    });

    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        idle_.start();
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // An announced length over the limit ends the request before the body is read; without the
        // header, the count in received() has to notice.
        if (length.isValid() && length.toLongLong() > limits_.maximumBytes) {
            abortWith(UpdateTransferFailure::Reason::tooLarge, {});
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateTransfer::received);
    connect(reply_, &QNetworkReply::redirected, this, &UpdateTransfer::redirected);
    connect(reply_, &QNetworkReply::finished, this, &UpdateTransfer::finished);
    idle_.start();
    deadline_.start();
}

UpdateTransfer::~UpdateTransfer()
{
    completion_ = nullptr;
    if (reply_) {
        // Disconnecting comes first because abort() can emit finished at once, which would run
        // finished() on an object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

void UpdateTransfer::received()
{
    idle_.start();
    while (!abortReason_ && reply_->bytesAvailable() > 0) {
        const QByteArray chunk = reply_->read(std::min(reply_->bytesAvailable(), readChunk));
        received_ += chunk.size();
        // The count is checked before writing, so the chunk that crosses the limit never reaches
        // the sink. A body of exactly the limit passes: 1 MiB is sixteen chunks of 64 KiB, and one
        // more byte is too much.
        if (received_ > limits_.maximumBytes) {
            abortWith(UpdateTransferFailure::Reason::tooLarge, {});
        } else if (sink_.write(chunk) != chunk.size()) {
            abortWith(UpdateTransferFailure::Reason::write, sink_.errorString());
        }
    }
}

void UpdateTransfer::redirected(const QUrl& target)
{
    ++redirectCount_;
    // A relative target has no scheme or host to check until it is resolved; an absolute one comes
    // through unchanged.
    if (redirects_.allows(reply_->url().resolved(target))) {
        idle_.start();
        emit reply_->redirectAllowed();
    } else {
        abortWith(UpdateTransferFailure::Reason::redirect, redirectText());
    }
}

void UpdateTransfer::abortWith(UpdateTransferFailure::Reason reason, const QString& description)
{
    if (abortReason_ || !reply_ || reply_->isFinished()) {
        return;
    }
    // Set before abort(), which may run finished() before it returns; finished() would otherwise
    // report Qt's generic abort error.
    abortReason_ = UpdateTransferFailure{reason, description};
    reply_->abort();
}

void UpdateTransfer::finished()
{
    idle_.stop();
    deadline_.stop();
    if (!abortReason_) {
        received();
    }
    std::optional<UpdateTransferFailure> failure = abortReason_;
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A loop of redirects can end with no error and a status that no server sent (100): once
    // redirected, anything but a final answer means the redirects led nowhere.
    const bool finalAnswer = status.isValid() && status.toInt() >= 200 && (status.toInt() < 300 || status.toInt() >= 400);
    // The order of these checks sets the precedence: own abort, redirect, HTTP status, network
    // error. Status precedes the reply's error because Qt reports a 404 as an error too. After a
    // redirect, 200 and 404 are final answers, 302 and 100 are not.
    if (!failure && (reply_->error() == QNetworkReply::TooManyRedirectsError || (redirectCount_ > 0 && !finalAnswer))) {
        failure = UpdateTransferFailure{UpdateTransferFailure::Reason::redirect, redirectText()};
    }
    if (!failure && status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        failure = UpdateTransferFailure{UpdateTransferFailure::Reason::status, statusText(status.toInt())};
    }
    if (!failure && reply_->error() != QNetworkReply::NoError) {
        failure = UpdateTransferFailure{UpdateTransferFailure::Reason::network, reply_->errorString()};
    }
    // Emptied before the call so that it cannot run twice. The callback must not delete the
    // transfer directly, as deleteLater() still follows.
    if (Completion completion = std::exchange(completion_, nullptr)) {
        completion(failure);
    }
    deleteLater();
}

}  // namespace OrvelAppUpdater
