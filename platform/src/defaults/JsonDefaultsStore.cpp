#include <platform/JsonDefaultsStore.h>

#include <platform/AtomicFileWrite.h>
#include <platform/FileStamp.h>
#include <platform/LogCategories.h>
#include <platform/FileLock.h>
#include <platform/RegularFile.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/stat.h>

namespace platform {
namespace {

// A settings file is small; anything far larger is not ours and is not parsed.
constexpr std::uintmax_t maximumFileSize = 4 * 1024 * 1024;
// Writers hold the lock for one small read and write; a peer that keeps it this long is stuck.
constexpr std::chrono::milliseconds lockWait{3000};
// A file found empty or undecodable may be in the middle of another program's rewrite: it is
// read again once it has not changed for this long...
constexpr std::chrono::milliseconds quietTime{100};
// ...or, for a program that never pauses, after this long.
constexpr std::chrono::milliseconds longestQuietWait{1000};

struct SettingsFile {
    enum class State { absent, valid, damaged, unavailable };
    State state = State::absent;
    QByteArray bytes;
    QVariantMap values;
    QString problem;  // why it is damaged or unavailable
};

std::filesystem::path nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

std::optional<QVariantMap> parse(const QByteArray& bytes)
{
    QVariantMap values;
    if (bytes.trimmed().isEmpty()) {
        return values;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        values.insert(it.key(), it.value().toVariant());
    }
    return values;
}

QByteArray serialise(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The file as it is now, through the reader that never blocks on what is not a regular file.
// `parsed` answers for bytes already parsed, so an unchanged file is not parsed again.
SettingsFile readSettingsFile(const QString& path,
                              const std::function<std::optional<QVariantMap>(const QByteArray&)>& parsed)
{
    using State = SettingsFile::State;
    SettingsFile file;
    try {
        std::optional<RegularFile> opened = RegularFile::open(nativePath(path));
        if (!opened) {
            return file;
        }
        // The size is asked first, so an oversized file is not read at all; one that grew
        // past the limit since is refused by what was read.
        const std::vector<std::uint8_t> bytes =
            opened->size() > maximumFileSize ? std::vector<std::uint8_t>() : opened->readAtMost(maximumFileSize + 1);
        if (opened->size() > maximumFileSize || bytes.size() > maximumFileSize) {
            file.state = State::damaged;
            file.problem = QStringLiteral("larger than %1 bytes").arg(maximumFileSize);
            return file;
        }
        file.bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    } catch (const std::exception& error) {
        file.state = State::unavailable;
        file.problem = QString::fromLocal8Bit(error.what());
        return file;
    }
    if (std::optional<QVariantMap> values = parsed(file.bytes)) {
        file.state = State::valid;
        file.values = std::move(*values);
    } else {
        file.state = State::damaged;
        file.problem = QStringLiteral("not a JSON object");
    }
    return file;
}

// Returns once the file has stayed as it is for quietTime, or after longestQuietWait.
void waitUntilQuiet(const QString& path)
{
    const auto giveUp = std::chrono::steady_clock::now() + longestQuietWait;
    std::optional<FileStamp> seen = fileStampOf(path);
    while (std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(quietTime);
        const std::optional<FileStamp> now = fileStampOf(path);
        if (now == seen) {
            return;
        }
        seen = now;
    }
}

// Empty or undecodable: what a file looks like for a moment while another program rewrites it.
bool mayBeMidRewrite(const SettingsFile& file)
{
    using State = SettingsFile::State;
    return file.state == State::damaged || (file.state == State::valid && file.bytes.trimmed().isEmpty());
}

// Moves a damaged file out of the way under a name that tells what it is and when it was
// found, never over an earlier one. Empty when it cannot be moved.
QString setAside(const QString& path, QString& failure)
{
    const QString base = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = base;
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
        aside = base + u'-' + QString::number(n);
    }
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    return aside;
}

QString lockFilePath(const QString& path)
{
    const QFileInfo info(path);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".lock");
}

}  // namespace

JsonDefaultsStore::JsonDefaultsStore(const QString& filePath, const QString& suiteName)
    : filePath_(QFileInfo(filePath).absoluteFilePath()), suiteName_(suiteName)
{}

QVariantMap JsonDefaultsStore::currentValues() const
{
    const std::lock_guard lock(mutex_);
    const SettingsFile file =
        readSettingsFile(filePath_, [this](const QByteArray& bytes) -> std::optional<QVariantMap> {
            if (!lastBytes_.isNull() && bytes == lastBytes_) {
                return lastValues_;
            }
            return parse(bytes);
        });
    if (file.state == SettingsFile::State::valid) {
        lastBytes_ = file.bytes;
        lastValues_ = file.values;
        damageReported_ = false;
    } else if (file.state != SettingsFile::State::absent && !damageReported_) {
        damageReported_ = true;
        qCWarning(logSettings, "Settings file %s cannot be used (%s); the defaults apply.", qUtf8Printable(filePath_),
                  qUtf8Printable(file.problem));
    }
    return file.values;
}

QVariant JsonDefaultsStore::object(const QString& key) const
{
    return currentValues().value(key);
}

void JsonDefaultsStore::setValue(const QString& key, const QVariant& value)
{
    trySetValue(key, value);
}

bool JsonDefaultsStore::trySetValue(const QString& key, const QVariant& value)
{
    return update(key, [&](QVariantMap& values) { values.insert(key, value); });
}

void JsonDefaultsStore::remove(const QString& key)
{
    update(key, [&](QVariantMap& values) { values.remove(key); });
}

bool JsonDefaultsStore::update(const QString& key, const std::function<void(QVariantMap&)>& change)
{
    using State = SettingsFile::State;
    const auto fail = [&](const QString& reason) {
        qCWarning(logSettings, "Setting %s not saved to %s: %s", qUtf8Printable(key), qUtf8Printable(filePath_),
                  qUtf8Printable(reason));
        return false;
    };
    try {
        std::filesystem::create_directories(nativePath(QFileInfo(filePath_).path()));
        const auto lock = FileLock::acquire(nativePath(lockFilePath(filePath_)), FileLock::Mode::exclusive, lockWait);
        if (!lock) {
            return fail(QStringLiteral("another process keeps the settings locked"));
        }
        SettingsFile file = readSettingsFile(filePath_, parse);
        if (mayBeMidRewrite(file)) {
            waitUntilQuiet(filePath_);
            file = readSettingsFile(filePath_, parse);
        }
        if (file.state == State::unavailable) {
            return fail(file.problem);
        }
        if (file.state == State::damaged) {
            QString failure;
            const QString aside = setAside(filePath_, failure);
            if (aside.isEmpty()) {
                return fail(QStringLiteral("the damaged file cannot be moved aside: ") + failure);
            }
            qCWarning(logSettings, "Settings file %s was damaged (%s); kept as %s, a fresh one is started.",
                      qUtf8Printable(filePath_), qUtf8Printable(file.problem), qUtf8Printable(aside));
        }
        QVariantMap values = file.values;
        change(values);
        const QByteArray bytes = serialise(values);
        if (file.state == State::valid && bytes == file.bytes) {
            return true;
        }
        if (file.state == State::absent && values.isEmpty()) {
            return true;
        }
        writeFileAtomically(nativePath(filePath_),
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        return true;
    } catch (const std::exception& error) {
        return fail(QString::fromLocal8Bit(error.what()));
    }
}

QString JsonDefaultsStore::suiteName() const
{
    return suiteName_;
}

QString JsonDefaultsStore::filePath() const
{
    return filePath_;
}

}  // namespace platform
