/*
 * Fetches one HTTPS resource into a QIODevice, parsing the HTTP/1.1 answer by hand as it arrives
 * on a TLS socket. The constructor starts the first request; arriving bytes are appended to a
 * shared buffer, and a loop picks the reader for the current phase: head, plain body, or one of
 * the parts of a chunked body. A followed redirect swaps the socket and resets the parsing state
 * inside the same object, while the overall deadline and the redirect count carry on. Success and
 * failure both go through finish(), which reports to the caller and schedules the object's
 * deletion.
 */
#include "UpdateTransfer.h"

#include "UpdaterCopy.h"

#include <platform/TextFormat.h>

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

namespace OrvelAppUpdater {
namespace {

// Five redirects are followed; the sixth ends the transfer.
constexpr int maximumRedirects = 5;
constexpr qint64 readChunk = 64 * 1024;
constexpr qsizetype maximumChunkSizeLine = 1024;

QString redirectText()
{
    return updaterCopy(QStringLiteral("更新服务器重定向到了不允许的地址。"));
}

QString statusText(int status)
{
    return platform::formatText(updaterCopy(QStringLiteral("更新服务器返回了 HTTP 状态 %@。")),
                                {QString::number(status)});
}

QString malformedText()
{
    return updaterCopy(QStringLiteral("更新服务器的回复不是 HTTP。"));
}

// Codes such as 300 and 304 are left out, so answered() reports them as a status failure.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Digits only, as a length or a size; none when it is no such number or overflows.
std::optional<qint64> parseNumber(QByteArrayView text, int base)
{
    // Checked first because toLongLong alone would also take a sign, as in "+5". In base 16, "1A"
    // gives 26.
    const bool digitsOnly = !text.isEmpty() && std::all_of(text.begin(), text.end(), [base](char c) {
        return (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    });
    bool ok = false;
    const qint64 value = digitsOnly ? text.toLongLong(&ok, base) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

QByteArray requestHead(const QUrl& url, const UpdateTransfer::Headers& headers)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    // The request line needs a path, and a URL of just a host has an empty one.
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets; "::1" has to become "[::1]" so that its colons are
    // not read as the start of a port.
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (url.port() != -1 && url.port() != 443) {
        host += ':' + QByteArray::number(url.port());
    }
    // The body goes to the sink undecoded, hence identity. With "close", an answer that declares
    // no length can be ended by the connection.
    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host +
                      "\r\nUser-Agent: Pellix\r\nAccept: */*\r\nAccept-Encoding: identity\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

}  // namespace

// Hosts are compared whole: a listed host does not admit its subdomains.
bool UpdateRedirectRule::allows(const QUrl& target) const
{
    return target.isValid() && target.scheme() == QStringLiteral("https") &&
           allowedHosts.contains(target.host().toLower());
}

UpdateTransfer::UpdateTransfer(const QUrl& url, Headers headers, OrvelUpdateTransferLimits limits,
                               UpdateRedirectRule redirects, QIODevice& sink, Completion completion, QObject* parent)
    : QObject(parent), headers_(std::move(headers)), limits_(limits), redirects_(std::move(redirects)), sink_(sink),
      completion_(std::move(completion))
{
    idle_.setSingleShot(true);
    idle_.setInterval(limits_.idle);
    connect(&idle_, &QTimer::timeout, this, [this] {
        fail(UpdateTransferFailure::Reason::stalled, updaterCopy(QStringLiteral("更新服务器停止了发送数据。")));
    });
    deadline_.setSingleShot(true);
    deadline_.setInterval(limits_.overall);
    connect(&deadline_, &QTimer::timeout, this, [this] {
        fail(UpdateTransferFailure::Reason::deadline, updaterCopy(QStringLiteral("更新服务器未能及时发送完毕。")));
    });
    // Started here and not in request(), so all redirects share one overall time, while the idle
    // timer starts again with each request and each arrival.
    deadline_.start();
    request(url);
}

UpdateTransfer::~UpdateTransfer()
{
    // Cleared before the socket is torn down, so that destroying a running transfer reports
    // nothing.
    completion_ = nullptr;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void UpdateTransfer::request(const QUrl& url)
{
    if (socket_) {
        // Disconnected before the abort: otherwise the old socket's closing would reach
        // disconnected() and fail the transfer that is just moving on.
        socket_->disconnect(this);
        socket_->abort();
        // Not deleted directly, since a redirect is handled while this socket's own signal is
        // still being delivered.
        socket_->deleteLater();
    }
    url_ = url;
    buffer_.clear();
    scanned_ = 0;
    phase_ = Phase::head;
    status_.reset();
    fields_.clear();
    // The head limits restart with a new request but not between the answers to one: interim
    // answers draw on the same 100 lines and 64 KiB as the final one.
    headerLines_ = 0;
    headBytes_ = 0;
    remaining_.reset();
    idle_.start();
    socket_ = new QSslSocket(this);
    socket_->setSslConfiguration(QSslConfiguration::defaultConfiguration());
    // What Qt takes from the network waits here until it is read: nothing piles up unread.
    socket_->setReadBufferSize(readChunk);
    connect(socket_, &QSslSocket::encrypted, this, [this] {
        idle_.start();
        socket_->write(requestHead(url_, headers_));
    });
    connect(socket_, &QSslSocket::readyRead, this, &UpdateTransfer::received);
    connect(socket_, &QSslSocket::disconnected, this, &UpdateTransfer::disconnected);
    connect(socket_, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close by the server may be the regular end of a body, so it is left to disconnected(),
        // which knows the phase.
        if (error != QAbstractSocket::RemoteHostClosedError) {
            fail(UpdateTransferFailure::Reason::network, socket_->errorString());
        }
    });
    socket_->connectToHostEncrypted(url.host(), quint16(url.port(443)));
}

void UpdateTransfer::received()
{
    idle_.start();
    // A redirect replaces socket_ while the loops below run. Comparing with the socket they began
    // with stops them, so the rest of the old answer is not parsed as the new one.
    const QPointer<QSslSocket> socket = socket_;
    while (!ended_ && socket == socket_ && socket_->bytesAvailable() > 0) {
        buffer_ += socket_->read(readChunk);
        // One read may hold the head, several chunks and the trailers, so readers run until one
        // needs more bytes.
        for (bool more = true; more && !ended_ && socket == socket_;) {
            switch (phase_) {
            case Phase::head:
                more = readHead();
                break;
            case Phase::body:
            case Phase::chunkData:
                more = readBody();
                break;
            case Phase::chunkSize:
                more = readChunkSize();
                break;
            case Phase::chunkEnd:
                more = readChunkEnd();
                break;
            case Phase::trailers:
                more = readTrailers();
                break;
            }
        }
    }
}

std::optional<QByteArray> UpdateTransfer::headLine()
{
    // Resumes where the last search stopped: with 500 bytes and no line end so far, the next
    // search starts at 500.
    const qsizetype end = buffer_.indexOf('\n', scanned_);
    if (end < 0) {
        // Counted while it grows: a line without end is stopped at the limit.
        scanned_ = buffer_.size();
        if (headBytes_ + buffer_.size() > maximumHeadBytes) {
            fail(UpdateTransferFailure::Reason::tooLarge, {});
        }
        return std::nullopt;
    }
    scanned_ = 0;
    // Line ends count too: "A: b\r\n" has its '\n' at 5 and adds 6 bytes.
    headBytes_ += end + 1;
    if (headBytes_ > maximumHeadBytes) {
        fail(UpdateTransferFailure::Reason::tooLarge, {});
        return std::nullopt;
    }
    QByteArray line = buffer_.left(end);
    buffer_.remove(0, end + 1);
    // A bare '\n' is accepted as a line end as well.
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

bool UpdateTransfer::countHeaderLine()
{
    if (++headerLines_ > maximumHeaderLines) {
        fail(UpdateTransferFailure::Reason::tooLarge, {});
        return false;
    }
    return true;
}

// May return in the middle of a head; status_ and fields_ keep what was read, and the next call
// goes on from there.
bool UpdateTransfer::readHead()
{
    for (;;) {
        const std::optional<QByteArray> line = headLine();
        if (!line) {
            return false;
        }
        if (!status_) {
            static const QRegularExpression statusPattern(QStringLiteral("^HTTP/1\\.[01] ([1-5][0-9][0-9])( .*)?$"));
            const QRegularExpressionMatch status = statusPattern.match(QString::fromLatin1(*line));
            if (!status.hasMatch()) {
                fail(UpdateTransferFailure::Reason::network, malformedText());
                return false;
            }
            status_ = status.captured(1).toInt();
            continue;
        }
        if (line->isEmpty()) {
            const int status = *status_;
            const QHash<QByteArray, QByteArray> fields = std::exchange(fields_, {});
            // Cleared before answered() runs, because after an interim answer the next line must
            // be read as a new status line.
            status_.reset();
            answered(status, fields);
            return true;
        }
        if (!countHeaderLine()) {
            return false;
        }
        const qsizetype colon = line->indexOf(':');
        const QByteArray name = line->left(colon).toLower();
        // Refuses a missing colon, an empty name and blanks in the name, and with them folded
        // lines, which begin with a blank.
        if (colon <= 0 || name.contains(' ') || name.contains('\t')) {
            fail(UpdateTransferFailure::Reason::network, malformedText());
            return false;
        }
        const QByteArray value = line->mid(colon + 1).trimmed();
        // Two different lengths or targets leave it open which one the server meant.
        if ((name == "content-length" || name == "location" || name == "transfer-encoding") && fields_.contains(name) &&
            fields_.value(name) != value) {
            fail(UpdateTransferFailure::Reason::network, malformedText());
            return false;
        }
        // A repeated field of another name replaces the earlier value.
        fields_.insert(name, value);
    }
}

void UpdateTransfer::answered(int status, const QHash<QByteArray, QByteArray>& headers)
{
    if (status >= 100 && status < 200) {
        if (status == 101) {
            fail(UpdateTransferFailure::Reason::network, malformedText());
        }
        // phase_ is still head, so the loop in received() goes on to the next status line.
        return;  // an interim answer; the real one follows
    }
    if (isRedirect(status) && headers.contains("location")) {
        // A relative target is resolved against the current URL: from /a/b, "c" leads to /a/c.
        const QUrl target = url_.resolved(QUrl::fromEncoded(headers.value("location")));
        if (++redirectCount_ > maximumRedirects || !redirects_.allows(target)) {
            fail(UpdateTransferFailure::Reason::redirect, redirectText());
        } else {
            request(target);
        }
        return;
    }
    if (status < 200 || status > 299) {
        fail(UpdateTransferFailure::Reason::status, statusText(status));
        return;
    }
    // Tested before the length: for a chunked answer any content-length is ignored, and remaining_
    // holds the size of the current chunk instead.
    if (headers.contains("transfer-encoding")) {
        if (headers.value("transfer-encoding").toLower() != "chunked") {
            fail(UpdateTransferFailure::Reason::network, malformedText());
            return;
        }
        phase_ = Phase::chunkSize;
        return;
    }
    phase_ = Phase::body;
    if (status == 204) {
        remaining_ = 0;
    } else if (headers.contains("content-length")) {
        remaining_ = parseNumber(headers.value("content-length"), 10);
        // Must fail here, since an empty remaining_ would mean a body that runs until the
        // connection ends.
        if (!remaining_) {
            fail(UpdateTransferFailure::Reason::network, malformedText());
            return;
        }
        // A declared length over the limit is refused before anything is written to the sink.
        if (*remaining_ > limits_.maximumBytes) {
            fail(UpdateTransferFailure::Reason::tooLarge, {});
            return;
        }
    }
    // Without this an empty body would wait for bytes, as readBody() finishes only after consuming
    // some. An undeclared length does not compare equal to 0.
    if (remaining_ == 0) {
        finish(std::nullopt);
    }
}

bool UpdateTransfer::readBody()
{
    if (buffer_.isEmpty()) {
        return false;
    }
    // The buffer may reach past the piece: with 10 bytes remaining and 25 buffered, 10 are written
    // and 15 stay for the next phase.
    const qsizetype size = remaining_ ? qsizetype(std::min<qint64>(*remaining_, buffer_.size())) : buffer_.size();
    // Summed over all chunks and checked before the write, so the sink gets no byte beyond the
    // limit.
    received_ += size;
    if (received_ > limits_.maximumBytes) {
        fail(UpdateTransferFailure::Reason::tooLarge, {});
        return false;
    }
    if (sink_.write(buffer_.constData(), size) != size) {
        fail(UpdateTransferFailure::Reason::write, sink_.errorString());
        return false;
    }
    buffer_.remove(0, size);
    if (remaining_) {
        *remaining_ -= size;
        if (*remaining_ == 0) {
            if (phase_ == Phase::chunkData) {
                phase_ = Phase::chunkEnd;
                return true;
            }
            finish(std::nullopt);
            return false;
        }
    }
    return !buffer_.isEmpty();
}

bool UpdateTransfer::readChunkSize()
{
    const qsizetype end = buffer_.indexOf('\n');
    if (end < 0 || end > maximumChunkSizeLine) {
        // A line end found beyond the limit implies a buffer larger than the limit, so this
        // catches both cases; a shorter unfinished line waits for more.
        if (buffer_.size() > maximumChunkSizeLine) {
            fail(UpdateTransferFailure::Reason::network, malformedText());
        }
        return false;
    }
    // Read in place: a body of many small chunks copies no size line.
    QByteArrayView line = QByteArrayView(buffer_).first(end);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    const qsizetype extensions = line.indexOf(';');
    // Extensions after the semicolon are dropped: "1a;x=y" is a chunk of 26 bytes.
    const std::optional<qint64> size = parseNumber((extensions < 0 ? line : line.first(extensions)).trimmed(), 16);
    // Only after the size is parsed, since line is a view into buffer_.
    buffer_.remove(0, end + 1);
    if (!size) {
        fail(UpdateTransferFailure::Reason::network, malformedText());
        return false;
    }
    if (*size == 0) {
        phase_ = Phase::trailers;
    } else {
        // The size is not held against the body limit here; readBody() counts the bytes as they
        // come.
        remaining_ = size;
        phase_ = Phase::chunkData;
    }
    return true;
}

bool UpdateTransfer::readChunkEnd()
{
    // A lone '\r' has to wait for its '\n', while '\n' alone is already complete.
    if (buffer_.size() < 2 && !buffer_.startsWith('\n')) {
        return false;
    }
    const qsizetype length = buffer_.startsWith("\r\n") ? 2 : buffer_.startsWith('\n') ? 1 : 0;
    // Other bytes here mean the chunk's data did not end at its declared size.
    if (length == 0) {
        fail(UpdateTransferFailure::Reason::network, malformedText());
        return false;
    }
    buffer_.remove(0, length);
    phase_ = Phase::chunkSize;
    return true;
}

// Trailer fields are discarded, though they count against the head limits. The body is complete
// once the empty line after them arrives.
bool UpdateTransfer::readTrailers()
{
    for (;;) {
        const std::optional<QByteArray> line = headLine();
        if (!line) {
            return false;
        }
        if (line->isEmpty()) {
            finish(std::nullopt);
            return false;
        }
        if (!countHeaderLine()) {
            return false;
        }
    }
}

void UpdateTransfer::disconnected()
{
    if (ended_) {
        return;
    }
    // Bytes may still be unread at the close, and the end of the answer may be among them.
    received();
    if (ended_) {
        return;
    }
    // Only a body without a declared end may end with the connection.
    if (phase_ == Phase::body && !remaining_) {
        finish(std::nullopt);
    } else {
        // Cut short: 60 of 100 declared bytes, or a chunked body without its last empty line, is a
        // failure.
        fail(UpdateTransferFailure::Reason::network, socket_->errorString());
    }
}

void UpdateTransfer::fail(UpdateTransferFailure::Reason reason, const QString& description)
{
    finish(UpdateTransferFailure{reason, description});
}

void UpdateTransfer::finish(const std::optional<UpdateTransferFailure>& failure)
{
    if (ended_) {
        return;
    }
    // Set before the abort and the completion, so a nested call returns at the top and the loops
    // in received() stop. The first outcome wins.
    ended_ = true;
    idle_.stop();
    deadline_.stop();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
    if (Completion completion = std::exchange(completion_, nullptr)) {
        completion(failure);
    }
    // Deferred because the callers further up, such as received(), still read members after this
    // returns.
    deleteLater();
}

}  // namespace OrvelAppUpdater
