/*
 * Decides which of three languages the updater speaks. The bundle's localisations are ranked by
 * how early a user language matches them, and the first English or Chinese code in that order
 * wins. Recognising codes is left to the platform library; the code here maps its answer onto
 * UpdaterLanguage and matches other languages by their leading subtag. No state is kept between
 * calls.
 */
#include "UpdaterLanguage.h"

#include <platform/BundleInfo.h>
#include <platform/PreferredLanguages.h>

#include <algorithm>
#include <optional>

namespace OrvelAppUpdater {
namespace {

// Brings both spellings of a code to one form: "pt_BR" becomes "pt-br".
QString normalized(const QString& code)
{
    return code.toLower().replace(u'_', u'-');
}

// The break for English shares the final return, so a value outside the enumeration would also
// give English.
UpdaterLanguage::Value valueOf(platform::TextLanguage language)
{
    switch (language) {
    case platform::TextLanguage::simplifiedChinese:
        return UpdaterLanguage::simplifiedChinese;
    case platform::TextLanguage::traditionalChinese:
        return UpdaterLanguage::traditionalChinese;
    case platform::TextLanguage::english:
        break;
    }
    return UpdaterLanguage::english;
}

// English, one of the Chinese scripts, or none for any other language.
std::optional<UpdaterLanguage::Value> classify(const QString& code)
{
    const std::optional<platform::TextLanguage> language = platform::textLanguageOf(code);
    return language ? std::optional(valueOf(*language)) : std::nullopt;
}

// A localisation serves a user language of the same language; for Chinese the script has
// to agree as well.
bool serves(const QString& localization, const QString& userLanguage)
{
    const std::optional<UpdaterLanguage::Value> a = classify(localization);
    const std::optional<UpdaterLanguage::Value> b = classify(userLanguage);
    // If only one side is English or Chinese, the comparison of a filled and an empty optional is
    // false. When neither is, the part before the first hyphen decides, so "pt-BR" serves "pt_PT".
    if (a || b) {
        return a == b;
    }
    const QString l = normalized(localization);
    const QString u = normalized(userLanguage);
    return l.section(u'-', 0, 0) == u.section(u'-', 0, 0);
}

}  // namespace

UpdaterLanguage::Value UpdaterLanguage::resolve(const QStringList& codes)
{
    return valueOf(platform::firstTextLanguage(codes));
}

UpdaterLanguage::Value UpdaterLanguage::current()
{
    return forBundle(platform::BundleInfo::main(), platform::preferredLanguages());
}

UpdaterLanguage::Value UpdaterLanguage::forBundle(const platform::BundleInfo& bundle, const QStringList& userLanguages)
{
    const std::optional<QStringList> localizations = bundle.textList(platform::BundleInfo::localizationsKey);
    if (!localizations) {
        return english;
    }
    return resolve(preferredLocalizations(*localizations, userLanguages));
}

QStringList UpdaterLanguage::preferredLocalizations(const QStringList& localizations, const QStringList& userLanguages)
{
    const auto rank = [&userLanguages](const QString& localization) {
        // The rank is the index of the first user language served, or the length of the list when
        // there is none, which sorts after every real match.
        const auto match =
            std::find_if(userLanguages.begin(), userLanguages.end(),
                         [&localization](const QString& language) { return serves(localization, language); });
        return match - userLanguages.begin();
    };
    QStringList ordered = localizations;
    // The sort must be stable, as equal ranks have to keep their declared order. With
    // localisations "de", "fr" and user languages "fr-CA", "de", the ranks are 1 and 0, so "fr"
    // comes first.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&rank](const QString& a, const QString& b) { return rank(a) < rank(b); });
    return ordered;
}

QString UpdaterLanguage::releaseNotesKey(Value language)
{
    switch (language) {
    case simplifiedChinese:
        return QStringLiteral("zh-Hans");
    case traditionalChinese:
        return QStringLiteral("zh-Hant");
    case english:
        break;
    }
    return QStringLiteral("en");
}

}  // namespace OrvelAppUpdater
