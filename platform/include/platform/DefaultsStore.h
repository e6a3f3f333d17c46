#pragma once

#include <QString>
#include <QVariant>

namespace platform {

// The user defaults: typed values under text keys, shared by every module that keeps
// settings ("switchingEnabled", "appearance.accentPalette", the updater's keys, ...).
// Values keep their kind: a Boolean reads back as a Boolean, a text as a text, a number as a
// number, so readers can refuse a value of the wrong kind.
class DefaultsStore {
public:
    virtual ~DefaultsStore() = default;

    // The value stored under key, or an invalid QVariant when there is none.
    virtual QVariant object(const QString& key) const = 0;
    // Stores and makes it durable at once: a diagnostic run may end with an immediate exit.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    // setValue(), answering whether the value is now stored; a store that cannot fail
    // answers true.
    virtual bool trySetValue(const QString& key, const QVariant& value);
    virtual void remove(const QString& key) = 0;
    // Empty for the user's standard store; the suite's name for an isolated one.
    virtual QString suiteName() const = 0;

    // The lenient Boolean reading of a stored value, for settings that have always been read
    // this way: a Boolean as it is, a number when non-zero, a text when it is "true", "yes" or
    // "1" in any case; anything else, an absent value included, reads as false.
    bool boolean(const QString& key) const;
};

}  // namespace platform
