/*
 * Keeps one suite's settings in memory, so they vanish with the object. Reading a key that was
 * never set or was removed gives an invalid QVariant.
 */
#include <platform/MemoryDefaultsStore.h>

namespace platform {

MemoryDefaultsStore::MemoryDefaultsStore(const QString& suiteName) : suiteName_(suiteName) {}

QVariant MemoryDefaultsStore::object(const QString& key) const
{
    return values_.value(key);
}

void MemoryDefaultsStore::setValue(const QString& key, const QVariant& value)
{
    values_.insert(key, value);
}

void MemoryDefaultsStore::remove(const QString& key)
{
    values_.remove(key);
}

QString MemoryDefaultsStore::suiteName() const
{
    return suiteName_;
}

}  // namespace platform
