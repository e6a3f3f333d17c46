#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class BundleInfo;
}

namespace OrvelAppUpdater {

// The language of the updater's own texts.
class UpdaterLanguage {
public:
    enum Value { english, simplifiedChinese, traditionalChinese };

    // The first English or Chinese code decides; none of them gives English.
    static Value resolve(const QStringList& codes);

    // The language for the running process, computed anew on every call: English when the
    // main bundle declares no list of localisations, else the bundle's localisations
    // ordered by the user's preferred languages decide.
    static Value current();

    // The same decision for a given bundle and list of user languages.
    static Value forBundle(const platform::BundleInfo& bundle, const QStringList& userLanguages);

    // The bundle's localisations, those matching a more preferred user language first;
    // localisations that match none keep their declared order at the end.
    static QStringList preferredLocalizations(const QStringList& localizations, const QStringList& userLanguages);

    // "en", "zh-Hans" or "zh-Hant", the keys of localised release notes.
    static QString releaseNotesKey(Value language);
};

}  // namespace OrvelAppUpdater
