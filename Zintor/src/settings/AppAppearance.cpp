/*
 * Converts the appearance setting to and from its stored text, and to the platform's window
 * appearance. In both switches, system is the result after the switch, so a value outside the
 * enumeration also ends there.
 */
#include <Zintor/AppAppearance.h>

namespace Zintor {

QString rawValue(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::light:
        return QStringLiteral("light");
    case AppAppearance::dark:
        return QStringLiteral("dark");
    case AppAppearance::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<AppAppearance> appAppearanceFromRawValue(const QString& raw)
{
    // Searching through rawValue keeps both directions in step. The match is exact: "dark" is
    // found, "Dark" gives nullopt, and the caller picks the fallback.
    for (const AppAppearance appearance : allAppAppearances) {
        if (rawValue(appearance) == raw) {
            return appearance;
        }
    }
    return std::nullopt;
}

platform::WindowAppearance windowAppearance(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::light:
        return platform::WindowAppearance::light;
    case AppAppearance::dark:
        return platform::WindowAppearance::dark;
    case AppAppearance::system:
        break;
    }
    return platform::WindowAppearance::system;
}

}  // namespace Zintor
