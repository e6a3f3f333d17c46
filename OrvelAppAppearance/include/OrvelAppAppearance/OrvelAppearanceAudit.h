#pragma once

#include <platform/DefaultsStore.h>

#include <QString>
#include <QStringList>

#include <memory>

namespace OrvelAppAppearance {

// The appearance audit ("--verify-dark-theme"): whether it was asked for, and the defaults the
// application's settings store uses, so that an audit run starts from default settings and
// leaves the user's untouched.
class OrvelAppearanceAudit {
public:
    OrvelAppearanceAudit() = delete;

    // True when the process arguments hold "--verify-dark-theme" as a whole element, anywhere.
    // Read anew on every call.
    static bool requested();
    static bool requested(const QStringList& arguments);

    // The standard store; during the audit a new object over the isolated suite
    // "appearance-audit-<pid>" on every call.
    static std::shared_ptr<platform::DefaultsStore> defaults();
    static std::shared_ptr<platform::DefaultsStore> defaults(const QStringList& arguments, qint64 processIdentifier);
};

}  // namespace OrvelAppAppearance
