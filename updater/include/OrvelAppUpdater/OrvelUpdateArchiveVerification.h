#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

#include <QStringList>

#include <iostream>
#include <optional>

// Checking a local update archive from the command line, the way a download is checked.
namespace OrvelAppUpdater::OrvelUpdateArchiveVerification {

inline constexpr char argument[] = "--verify-update-archive";

// For the process's arguments (program path first, then "--verify-update-archive", the
// archive, the expected version, build and SHA-256): the exit status, 0 after the PASS line
// on out or 1 after the FAILED line on error; none for any other command line. Needs no
// display and no application object.
std::optional<int> runIfRequested(const OrvelUpdateConfiguration& configuration, const QStringList& arguments,
                                  std::ostream& out = std::cout, std::ostream& error = std::cerr);

}  // namespace OrvelAppUpdater::OrvelUpdateArchiveVerification
