/*
 * Runs a scripted HTTPS server on a free loopback port: the path of a request selects a stored
 * TestResponse, which goes out whole, stops midway or drips byte by byte. The certificates come
 * from the openssl command on first use, and their authority is added to the process-wide TLS
 * defaults. The server has no thread of its own, so it answers only while the event loop runs,
 * which waitUntil sees to.
 */
#include "TestHttpsServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace {

void runOpenssl(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merged so that the exception text below includes what openssl writes to standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // A command that cannot be started also ends up here, since waitForFinished then returns
    // false. Killing matters for one that is still running after 10 s.
    if (!process.waitForFinished(10'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1'000);
        throw std::runtime_error("openssl " + arguments.join(u' ').toStdString() + ": " +
                                 process.readAll().toStdString());
    }
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

// Elliptic curve keys are quick to make. With -nodes the private key is written unencrypted, so
// QSslKey can load it without a passphrase.
const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

struct Leaf {
    QSslCertificate certificate;
    QSslKey key;
};

// A key and certificate for subjectAltName, signed by the authority in folder.
Leaf makeLeaf(const QString& folder, const QString& name, const QString& subjectAltName, int serial)
{
    QFile extensions(folder + "/" + name + ".ext");
    if (!extensions.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write certificate extensions");
    }
    // The extensions go to openssl in a file because signing a request does not by itself carry
    // over a subjectAltName. Clients check the host against that name.
    extensions.write(
        ("subjectAltName=" + subjectAltName + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n").toUtf8());
    // Closing flushes the text to disk before openssl reads the file.
    extensions.close();
    runOpenssl(folder, QStringList{"req"} + ecKey +
                           QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name});
    // Each certificate from one authority needs its own serial number. The relative file names
    // work because runOpenssl runs in folder.
    runOpenssl(folder, {"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                        QString::number(serial), "-days", "2", "-out", name + ".pem", "-extfile", name + ".ext"});
    return {QSslCertificate(readFile(folder + "/" + name + ".pem")),
            QSslKey(readFile(folder + "/" + name + ".key"), QSsl::Ec)};
}

struct TestCertificates {
    Leaf loopback;
    Leaf otherName;
};

// Made once per process; the authority is added to the default configuration, which is where
// the code under test takes its TLS settings from.
const TestCertificates& certificates()
{
    // A static local is initialized once, even with several threads. If openssl fails, the
    // exception leaves it unset and the next call tries again.
    static const TestCertificates made = [] {
        // Deleted when the lambda returns, which is fine because the keys and certificates have
        // been read into memory by then.
        const QTemporaryDir folder;
        runOpenssl(folder.path(),
                   QStringList{"req", "-x509"} + ecKey +
                       QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                   "/CN=Pellix Test Authority", "-addext", "basicConstraints=critical,CA:TRUE",
                                   "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
        // Extends the current defaults instead of starting empty, so settings already made stay in
        // force.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(QSslCertificate(readFile(folder.path() + "/ca.pem")));
        QSslConfiguration::setDefaultConfiguration(configuration);
        return TestCertificates{makeLeaf(folder.path(), "loopback", "IP:127.0.0.1", 2),
                                makeLeaf(folder.path(), "elsewhere", "DNS:elsewhere.example", 3)};
    }();
    return made;
}

QByteArray head(const TestResponse& response)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\nConnection: close\r\n";
    if (response.declaresLength) {
        text += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    // Written after the standard lines and without checking for repeats, so a test can send a
    // header twice.
    for (const auto& [name, value] : response.headers) {
        text += name + ": " + value + "\r\n";
    }
    return text + "\r\n";
}

}  // namespace

TestHttpsServer::TestHttpsServer(Certificate certificate)
{
    // Comes first because certificates() changes the default configuration, which the next line
    // copies.
    const Leaf& leaf = certificate == Certificate::loopback ? certificates().loopback : certificates().otherName;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(leaf.certificate);
    configuration.setPrivateKey(leaf.key);
    // The server asks clients for no certificate; the client still checks the server's.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be waiting when the signal arrives, so the queue is emptied.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            serve(static_cast<QSslSocket*>(socket));
        }
    });
    // Port 0 lets the system choose a free port, so servers and test runs do not collide; url()
    // reads the number back.
    if (!server_.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("cannot listen: " + server_.errorString().toStdString());
    }
}

QUrl TestHttpsServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path));
}

QUrl TestHttpsServer::localhostUrl(const QString& path) const
{
    // Leads to the same port under another host name, which counts as a different host for the
    // list of allowed ones.
    return QUrl(QStringLiteral("https://localhost:%1%2").arg(port()).arg(path));
}

void TestHttpsServer::serve(QSslSocket* socket)
{
    // The socket deletes itself once the connection ends, along with a drip timer that is its
    // child.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // One buffer per connection, shared with the lambda, because a head may arrive in several
    // pieces.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, request] {
        // The buffer is cut right after the blank line before answering, so this ending marks a
        // request that has been served, and later bytes are ignored.
        if (request->endsWith("\r\n\r\n")) {
            return;  // answered already
        }
        *request += socket->readAll();
        if (!request->contains("\r\n\r\n")) {
            return;
        }
        // "GET /a HTTP/1.1" splits into three parts and the second is the path. A malformed line
        // gives an empty path, which gets the 404 unless a route has that key.
        const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
        request->truncate(request->indexOf("\r\n\r\n") + 4);
        respond(socket, line.size() >= 2 ? QString::fromLatin1(line[1]) : QString(), *request);
    });
}

void TestHttpsServer::respond(QSslSocket* socket, const QString& path, const QByteArray& request)
{
    // Recorded before the route is looked up, so requests for unknown paths are listed too. For
    // the heads, a repeated path keeps only the latest.
    requests_.append(path);
    heads_.insert(path, request);
    const TestResponse response = routes_.value(path, TestResponse(404, "not here"));
    socket->write(head(response));
    switch (response.delivery) {
    case TestResponse::Delivery::whole:
        socket->write(response.body);
        // Data still waiting is sent before the connection closes, so the body is not cut short.
        socket->disconnectFromHost();
        break;
    case TestResponse::Delivery::stall:
        // The connection stays open on purpose, so it is up to the client to give up.
        socket->write(response.body.left(response.stallAfter));
        break;
    case TestResponse::Delivery::drip: {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // The body is copied into the lambda because response is gone by the first tick. For "{}"
        // at 100 ms the bytes leave at 100 and 200 ms and the connection closes at 300 ms.
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = response.body] {
            if (*sent < body.size()) {
                socket->write(body.mid((*sent)++, 1));
            } else {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(response.dripInterval);
        break;
    }
    }
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    const QDeadlineTimer timer(deadline);
    // done() is called on each turn and once more at the end, so it must be harmless to repeat.
    // Processing events here is what lets server and client make progress.
    while (!done() && !timer.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    // Asked again instead of returning false, so a condition met just as the deadline passes still
    // counts.
    return done();
}
