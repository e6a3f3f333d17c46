/*
 * Starts the appearance audit when the process arguments ask for it. Both runIfRequested overloads
 * end in the one that fills a Host with the real arguments, output streams, screen check and
 * exits; start() then decides from those arguments whether a run is made. A function static holds
 * the run, because its steps go on from the event loop after the caller has its answer. A true
 * result means that the audit was started, not that it passed.
 */
#include "AppearanceAuditRun.h"

#include <platform/ProcessArguments.h>
#include <platform/QtAppearanceApplier.h>
#include <platform/Scheduler.h>
#include <platform/StandardDefaults.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace OrvelAppAppearance {
namespace {

void writeLine(std::FILE* stream, const QString& line)
{
    // The text goes out in the local 8-bit encoding and is flushed per line, so that a reader on a
    // pipe sees it while the audit is still running.
    std::fputs((line.toLocal8Bit() + '\n').constData(), stream);
    std::fflush(stream);
}

// _Exit skips the destructors, among them the one that removes the isolated settings suite.
[[noreturn]] void exitFailed()
{
    // Flushed by hand, since _Exit is not bound to write out buffered output.
    std::fflush(stdout);
    std::fflush(stderr);
    platform::removeIsolatedDefaults();
    std::_Exit(1);
}

bool hasScreen()
{
    // The cast gives null for a plain QCoreApplication as well as for no application, so a screen
    // is asked for only in a GUI process.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen();
}

}  // namespace

bool OrvelAppearanceAudit::runIfRequested(std::vector<Scene> scenes, platform::QtAppearanceApplier& appearance,
                                          platform::Scheduler& scheduler)
{
    return runIfRequested(std::move(scenes), appearance, appearance.startupPalette(), scheduler);
}

bool OrvelAppearanceAudit::runIfRequested(std::vector<Scene> scenes, platform::AppearanceApplier& appearance,
                                          const QPalette& systemPalette, platform::Scheduler& scheduler)
{
    // The run lasts until the process ends.
    static std::shared_ptr<AppearanceAuditRun> run;
    run = start(std::move(scenes), Host{
                                       .arguments = platform::processArguments(),
                                       .processIdentifier = QCoreApplication::applicationPid(),
                                       .scheduler = scheduler,
                                       .appearance = appearance,
                                       .systemPalette = systemPalette,
                                       .hasScreen = hasScreen,
                                       .printOutput = [](const QString& line) { writeLine(stdout, line); },
                                       .printError = [](const QString& line) { writeLine(stderr, line); },
                                       .succeed = [] { QCoreApplication::quit(); },
                                       .fail = exitFailed,
                                   });
    return run != nullptr;
}

std::shared_ptr<AppearanceAuditRun> OrvelAppearanceAudit::start(std::vector<Scene> scenes, Host host)
{
    if (!requested(host.arguments)) {
        return nullptr;
    }
    // The class derives from enable_shared_from_this, which works only once a shared_ptr owns the
    // object, so the work begins in start() and not in the constructor.
    auto run = std::make_shared<AppearanceAuditRun>(std::move(scenes), std::move(host));
    run->start();
    return run;
}

}  // namespace OrvelAppAppearance
