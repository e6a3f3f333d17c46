#pragma once

#include <platform/DefaultsStore.h>

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>

namespace platform {

// Defaults kept in one JSON object in one file, which several processes share (a preview
// instance beside a normal one, two sessions on one home). Each read looks at the file as it
// is now, so another process's change is never answered from an old copy. Each write takes
// the writers' lock (a hidden lock file beside the settings), reads the file afresh, changes
// only its own key and replaces the file atomically, so no writer undoes another's keys.
//
// Another program may rewrite the file in place (truncate, then write), so a write that finds
// it empty or undecodable reads it again once it has been quiet for a tenth of a second
// (waiting a second at most). A file still so then counts as such: an empty one holds no
// values; one that cannot be parsed or is far too large reads as empty, and is kept aside as
// "<file>.damaged-<UTC time>" by the write, which then starts a fresh file. A write that
// cannot be made durable (no folder, no space, no access, the lock held too long) leaves the
// file as it was, is logged as a warning and answers false from trySetValue(); the value then
// does not read back.
class JsonDefaultsStore final : public DefaultsStore {
public:
    explicit JsonDefaultsStore(const QString& filePath, const QString& suiteName = {});

    QVariant object(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    bool trySetValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QString suiteName() const override;

    QString filePath() const;

private:
    QVariantMap currentValues() const;
    bool update(const QString& key, const std::function<void(QVariantMap&)>& change);

    QString filePath_;
    QString suiteName_;
    // The last bytes read and what they hold: a file that did not change is not parsed again.
    mutable std::mutex mutex_;
    mutable QByteArray lastBytes_;
    mutable QVariantMap lastValues_;
    mutable bool damageReported_ = false;
};

}  // namespace platform
