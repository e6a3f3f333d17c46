#pragma once

#include <platform/DefaultsStore.h>

#include <QVariantMap>

namespace platform {

// Defaults that live only as long as the object: for tests, and as the last resort of an
// isolated suite whose file cannot be created.
class MemoryDefaultsStore : public DefaultsStore {
public:
    explicit MemoryDefaultsStore(const QString& suiteName = {});

    QVariant object(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QString suiteName() const override;

private:
    QVariantMap values_;
    QString suiteName_;
};

}  // namespace platform
