#pragma once

#include <QStringView>

#include <optional>

namespace OrvelAppUpdater {

// A build number as written in a bundle: an optional "+" or "-" followed by ASCII digits
// only (no spaces, no other digits), within the signed 64-bit range; anything else is none.
std::optional<qint64> parseDecimalInteger(QStringView text);

}  // namespace OrvelAppUpdater
