/*
 * Maps a language code to one of the kit's three languages and picks the matching text. from()
 * resolves "system" to a preferred language, normalises and lowercases the code, then looks for
 * Chinese marks in it; pick() switches on the result.
 */
#include "OrvelAppearanceLanguage.h"

#include <platform/PreferredLanguages.h>

namespace OrvelAppAppearance {

OrvelAppearanceLanguage OrvelAppearanceLanguage::from(const QString& code)
{
    // The system's list is queried only when needed; for other codes the empty list is never read.
    if (code != u"system") {
        return from(code, {});
    }
    return from(code, platform::preferredLanguages());
}

OrvelAppearanceLanguage OrvelAppearanceLanguage::from(const QString& code, const QStringList& preferredLanguages)
{
    QString taken = code;
    if (code == u"system") {
        taken = preferredLanguages.isEmpty() ? QStringLiteral("en") : preferredLanguages.first();
    }
    // This rule is the kit's own: any code that merely begins with "zh" counts as Chinese.
    const QString lowered = platform::languageCodeFromPosixLocale(taken).toLower();
    if (!lowered.startsWith(u"zh")) {
        return english;
    }
    // "zh-Hant-HK" already matches at "hant", while "zh-Hans-CN" matches no mark and falls through
    // to Simplified.
    for (const char16_t* traditionalMark : {u"hant", u"-tw", u"-hk", u"-mo"}) {
        if (lowered.contains(QStringView(traditionalMark))) {
            return traditionalChinese;
        }
    }
    return simplifiedChinese;
}

QString OrvelAppearanceLanguage::pick(const QString& inEnglish, const QString& inSimplifiedChinese,
                                      const QString& inTraditionalChinese) const
{
    switch (value_) {
    case simplifiedChinese:
        return inSimplifiedChinese;
    case traditionalChinese:
        return inTraditionalChinese;
    case english:
        break;
    }
    return inEnglish;
}

}  // namespace OrvelAppAppearance
