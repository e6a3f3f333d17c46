/*
 * Chooses the settings store the process works with. With --verify-dark-theme among the arguments
 * it is an isolated store, otherwise the standard one. The overloads without parameters only fill
 * in the running process's values.
 */
#include <OrvelAppAppearance/OrvelAppearanceAudit.h>

#include <platform/ProcessArguments.h>
#include <platform/StandardDefaults.h>

#include <QCoreApplication>

namespace OrvelAppAppearance {

bool OrvelAppearanceAudit::requested()
{
    return requested(platform::processArguments());
}

bool OrvelAppearanceAudit::requested(const QStringList& arguments)
{
    return platform::hasSwitch(arguments, QStringLiteral("--verify-dark-theme"));
}

std::shared_ptr<platform::DefaultsStore> OrvelAppearanceAudit::defaults()
{
    return defaults(platform::processArguments(), QCoreApplication::applicationPid());
}

std::shared_ptr<platform::DefaultsStore> OrvelAppearanceAudit::defaults(const QStringList& arguments,
                                                                        qint64 processIdentifier)
{
    if (!requested(arguments)) {
        return platform::standardDefaults();
    }
    // The process identifier is part of the name, so audits running side by side ask for different
    // stores.
    return platform::isolatedDefaults(QStringLiteral("appearance-audit-") + QString::number(processIdentifier));
}

}  // namespace OrvelAppAppearance
