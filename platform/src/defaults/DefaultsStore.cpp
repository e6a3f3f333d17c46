/*
 * Builds shared store behaviour on setValue() and object(): a write that reports success, and a
 * lenient reading of stored numbers and text as booleans.
 */
#include <platform/DefaultsStore.h>

namespace platform {

bool DefaultsStore::trySetValue(const QString& key, const QVariant& value)
{
    setValue(key, value);
    return true;
}

bool DefaultsStore::boolean(const QString& key) const
{
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = value.toString();
        return text.compare(u"true", Qt::CaseInsensitive) == 0 || text.compare(u"yes", Qt::CaseInsensitive) == 0 ||
               text == u"1";
    }
    // An invalid QVariant lands here too, so it reads as false.
    default:
        return false;
    }
}

}  // namespace platform
