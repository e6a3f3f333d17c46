#pragma once

#include <platform/AppearanceApplier.h>

#include <QString>

#include <array>
#include <optional>

namespace Zintor {

// The window appearance the user chose; stored under "appearance" by its raw value.
enum class AppAppearance {
    system,
    light,
    dark,
};

// In the order the settings window lists them.
inline constexpr std::array<AppAppearance, 3> allAppAppearances{AppAppearance::system, AppAppearance::light,
                                                                AppAppearance::dark};

QString rawValue(AppAppearance appearance);
// Exact, case-sensitive match of "system", "light" or "dark"; nothing for any other text.
std::optional<AppAppearance> appAppearanceFromRawValue(const QString& raw);

platform::WindowAppearance windowAppearance(AppAppearance appearance);

}  // namespace Zintor
