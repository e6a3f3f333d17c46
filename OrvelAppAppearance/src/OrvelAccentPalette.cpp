/*
 * Maps each accent palette to its stored identifier, colour and names through one constant table
 * indexed by the palette's value. Reading a saved choice goes from the defaults store through a
 * type check to fromRawValue, and falls back to the caller's default when either step fails.
 * Titles pick one of three texts by language.
 */
#include <OrvelAppAppearance/OrvelAccentPalette.h>

#include "OrvelAppearanceLanguage.h"

#include <QHash>
#include <QVariant>

namespace OrvelAppAppearance {
namespace {

struct PaletteFacts {
    // The identifier that saved settings are compared with; changing it makes an earlier saved
    // choice fall back to the default.
    const char* rawValue;
    float red;
    float green;
    float blue;
    const char* english;
    const char* simplifiedChinese;
    const char* traditionalChinese;
};

// In the order of OrvelAccentPalette::Case.
constexpr PaletteFacts facts[] = {
    {"terracotta", 0.706f, 0.357f, 0.263f, "Terracotta", "陶土", "陶土"},
    {"coral", 0.835f, 0.267f, 0.302f, "Coral", "珊瑚", "珊瑚"},
    {"amber", 0.706f, 0.424f, 0.102f, "Amber", "琥珀", "琥珀"},
    {"forest", 0.161f, 0.455f, 0.345f, "Forest", "森林", "森林"},
    {"ocean", 0.125f, 0.420f, 0.682f, "Ocean", "海蓝", "海藍"},
    {"violet", 0.408f, 0.302f, 0.655f, "Violet", "紫罗兰", "紫羅蘭"},
};

const PaletteFacts& factsOf(OrvelAccentPalette palette)
{
    // There is no range check, so each case needs its own row in the table, at the position of its
    // value.
    return facts[palette.value()];
}

}  // namespace

QString OrvelAccentPalette::standardDefaultsKey()
{
    return QStringLiteral("appearance.accentPalette");
}

const std::array<OrvelAccentPalette, 6>& OrvelAccentPalette::allCases()
{
    static constexpr std::array<OrvelAccentPalette, 6> cases{terracotta, coral, amber, forest, ocean, violet};
    return cases;
}

std::optional<OrvelAccentPalette> OrvelAccentPalette::fromRawValue(const QString& raw)
{
    for (const OrvelAccentPalette palette : allCases()) {
        // The match is exact and case-sensitive: "coral" is found, "Coral" gives nullopt.
        if (raw == QLatin1StringView(factsOf(palette).rawValue)) {
            return palette;
        }
    }
    return std::nullopt;
}

OrvelAccentPalette OrvelAccentPalette::current(OrvelAccentPalette defaultPalette, const QString& defaultsKey,
                                               const platform::DefaultsStore& defaults)
{
    // Converting would read a one-element list or a number as a word; only a stored text counts.
    const QVariant stored = defaults.object(defaultsKey);
    // A missing key yields an invalid QVariant, which fails this check as well and gives the
    // default.
    if (stored.typeId() != QMetaType::QString) {
        return defaultPalette;
    }
    return fromRawValue(stored.toString()).value_or(defaultPalette);
}

QString OrvelAccentPalette::rawValue() const
{
    return QString::fromLatin1(factsOf(*this).rawValue);
}

QString OrvelAccentPalette::title() const
{
    return title(QStringLiteral("system"));
}

QString OrvelAccentPalette::title(const QString& language) const
{
    const PaletteFacts& names = factsOf(*this);
    // The names are decoded as UTF-8 because the Chinese ones are not Latin-1, unlike the raw
    // values.
    return OrvelAppearanceLanguage::from(language).pick(QString::fromUtf8(names.english),
                                                        QString::fromUtf8(names.simplifiedChinese),
                                                        QString::fromUtf8(names.traditionalChinese));
}

QColor OrvelAccentPalette::color() const
{
    const PaletteFacts& components = factsOf(*this);
    return QColor::fromRgbF(components.red, components.green, components.blue, 1.0f);
}

size_t qHash(OrvelAccentPalette palette, size_t seed) noexcept
{
    // Hashes the identifier, so equal palettes get equal hashes for the same seed.
    return qHash(palette.rawValue(), seed);
}

}  // namespace OrvelAppAppearance
