#pragma once

#include <QString>
#include <QStringList>

namespace OrvelAppAppearance {

// Which of its three languages the kit writes a text in. The kit's few texts are written out
// once per language; no translation table is involved.
class OrvelAppearanceLanguage {
public:
    enum Case {
        english,
        simplifiedChinese,
        traditionalChinese,
    };

    // "system" (exactly) stands for the user's first preferred language, "en" when there is
    // none. A POSIX locale name is read as its language code ("zh_TW.UTF-8" is "zh-TW").
    // Codes beginning with "zh" are Chinese: Traditional when they name the Hant script or
    // Taiwan, Hong Kong or Macao, Simplified otherwise; everything else is English.
    static OrvelAppearanceLanguage from(const QString& code);
    static OrvelAppearanceLanguage from(const QString& code, const QStringList& preferredLanguages);

    constexpr OrvelAppearanceLanguage(Case value) : value_(value) {}

    Case value() const { return value_; }

    // The one of the three literals written for this language.
    QString pick(const QString& inEnglish, const QString& inSimplifiedChinese,
                 const QString& inTraditionalChinese) const;

    friend constexpr bool operator==(OrvelAppearanceLanguage, OrvelAppearanceLanguage) = default;

private:
    Case value_;
};

}  // namespace OrvelAppAppearance
