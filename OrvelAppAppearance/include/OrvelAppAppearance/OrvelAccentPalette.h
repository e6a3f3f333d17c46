#pragma once

#include <platform/DefaultsStore.h>

#include <QColor>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace OrvelAppAppearance {

// One of the six accent colours a user can choose; it tints buttons, switches and selections
// and recolours the application icon. Stored in the user's settings by its raw value.
class OrvelAccentPalette {
public:
    enum Case {
        terracotta,
        coral,
        amber,
        forest,
        ocean,
        violet,
    };

    constexpr OrvelAccentPalette(Case value) : value_(value) {}

    // "appearance.accentPalette".
    static QString standardDefaultsKey();

    // In declaration order, which is also the order of the picker's grid.
    static const std::array<OrvelAccentPalette, 6>& allCases();

    // The palette whose raw value is exactly raw (case-sensitive); nothing for any other text.
    static std::optional<OrvelAccentPalette> fromRawValue(const QString& raw);

    // The palette stored under defaultsKey, else defaultPalette. Only a stored text naming one
    // of the six raw values counts: a number, a list or any other word gives the default.
    // Nothing is written.
    static OrvelAccentPalette current(OrvelAccentPalette defaultPalette, const QString& defaultsKey,
                                      const platform::DefaultsStore& defaults);

    Case value() const { return value_; }
    // The case name in lower case: what is stored and what identifies the palette.
    QString rawValue() const;
    QString id() const { return rawValue(); }

    // The palette's name in the language of the user's first preferred language.
    QString title() const;
    // The palette's name in English, Simplified or Traditional Chinese, chosen from a language
    // code or "system" by the kit's language rule.
    QString title(const QString& language) const;

    // Opaque, from the palette's fixed components.
    QColor color() const;

    friend constexpr bool operator==(OrvelAccentPalette, OrvelAccentPalette) = default;

private:
    Case value_;
};

// The hash of the raw value, so palettes key hashes exactly as their stored texts would.
size_t qHash(OrvelAccentPalette palette, size_t seed = 0) noexcept;

}  // namespace OrvelAppAppearance
