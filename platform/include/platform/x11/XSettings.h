#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace platform {

// The settings a desktop publishes to its applications over X11 (the _XSETTINGS_SETTINGS
// property of the _XSETTINGS_S<screen> selection owner). The value comes from another
// client: every length is checked against the bytes there are.
//
// The string setting of that name, e.g. "Net/IconThemeName"; none when the data does not
// hold it as a string or is malformed before it.
std::optional<QString> xsettingsString(const QByteArray& settings, const QByteArray& name);
// The integer setting of that name, e.g. "Gtk/EnableAnimations"; none likewise.
std::optional<std::int32_t> xsettingsInteger(const QByteArray& settings, const QByteArray& name);

}  // namespace platform
