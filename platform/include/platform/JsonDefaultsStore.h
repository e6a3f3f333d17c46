#pragma once

#include <platform/DefaultsStore.h>

#include <QSettings>

namespace platform {

// Defaults kept in one JSON file through QSettings, whose lock file and merge of pending
// changes let two processes (a preview instance beside a normal one) write the same file
// without losing each other's keys.
class JsonDefaultsStore final : public DefaultsStore {
public:
    explicit JsonDefaultsStore(const QString& filePath, const QString& suiteName = {});

    QVariant object(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QString suiteName() const override;

    QString filePath() const;

private:
    QSettings settings_;
    QString suiteName_;
};

}  // namespace platform
