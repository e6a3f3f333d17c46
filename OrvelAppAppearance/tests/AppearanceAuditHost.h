#pragma once

#include <QSize>

// What the appearance audit's test host shows, for the test that runs it.
namespace AppearanceAuditHost {

inline constexpr QSize kFirstSceneSize{320, 200};
inline constexpr QSize kSecondSceneSize{260, 150};
// The host's last line when its tray icon was still in the tray after the audit.
inline constexpr char kTrayDocked[] = "TRAY: docked";

}  // namespace AppearanceAuditHost
