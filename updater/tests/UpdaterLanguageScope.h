/*
 * Swaps the process-wide main bundle and locale variables for the lifetime of one object. Since
 * each scope restores what it found, nested scopes must end in reverse order, and no other thread
 * should read the environment meanwhile.
 */
#pragma once

#include <platform/BundleInfo.h>

#include <QJsonArray>

#include <cstdlib>
#include <optional>
#include <string>

// For one test: a main bundle that declares the given localisations (none: the key is
// missing) and a user whose message locale is the given POSIX locale. Restores both after.
class UpdaterLanguageScope {
public:
    UpdaterLanguageScope(const std::optional<QStringList>& localizations, const char* posixLocale)
        : savedBundle_(platform::BundleInfo::main()), savedLanguage_(saved("LANGUAGE")), savedLcAll_(saved("LC_ALL"))
    {
        QJsonObject values;
        // An empty list still inserts the key with an empty array, which differs from passing no
        // list.
        if (localizations) {
            values.insert(platform::BundleInfo::localizationsKey, QJsonArray::fromStringList(*localizations));
        }
        platform::BundleInfo::setMain(platform::BundleInfo(values));
        // LANGUAGE can outrank LC_ALL in message lookup, so it must not leak in from the user's
        // session.
        unsetenv("LANGUAGE");
        setenv("LC_ALL", posixLocale, 1);
    }
    ~UpdaterLanguageScope()
    {
        platform::BundleInfo::setMain(savedBundle_);
        restore("LANGUAGE", savedLanguage_);
        restore("LC_ALL", savedLcAll_);
    }
    UpdaterLanguageScope(const UpdaterLanguageScope&) = delete;
    UpdaterLanguageScope& operator=(const UpdaterLanguageScope&) = delete;

    static QStringList allLocalizations() { return {"en", "zh-Hans", "zh-Hant"}; }

private:
    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        // Copies the text, since a later setenv may invalidate getenv's pointer, and keeps unset
        // apart from empty.
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    platform::BundleInfo savedBundle_;
    std::optional<std::string> savedLanguage_;
    std::optional<std::string> savedLcAll_;
};
