/*
 * Self-test that presses Command-W and then Command-comma and checks that the settings window
 * closes and comes back. The steps form a chain on the scheduler: each checks the window count the
 * previous key left, and the first two then press a key and schedule the next step. The settings
 * window must therefore be visible before the first check. A failed check prints one line and
 * exits instead of scheduling more. The steps reach the application through a Host, which one run
 * overload fills with the real windows, streams and exit.
 */
#include <Zintor/ApplicationShortcutVerification.h>

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/TitledWindows.h>
#include <platform/Scheduler.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Zintor {
namespace {

constexpr double firstCheckDelay = 0.4;
constexpr double nextCheckDelay = 0.25;

constexpr int closeKeyCode = 13;
constexpr int settingsKeyCode = 43;

// The characters of the virtual key codes the self-test presses.
QString keyOfCode(int keyCode)
{
    switch (keyCode) {
    case closeKeyCode:
        return QStringLiteral("w");
    case settingsKeyCode:
        return QStringLiteral(",");
    default:
        return {};
    }
}

void printLine(std::FILE* stream, const QString& line)
{
    std::fputs(line.toUtf8().append('\n').constData(), stream);
    // The failure path ends in std::_Exit, which need not flush open streams, so a line left in
    // the buffer could be lost.
    std::fflush(stream);
}

class Verification : public std::enable_shared_from_this<Verification> {
public:
    explicit Verification(ApplicationShortcutVerification::Host host) : host_(std::move(host)) {}

    void start() { later(firstCheckDelay, &Verification::pressClose); }

private:
    void pressClose()
    {
        if (host_.visibleWindows() < 1) {
            return fail("settings window was not visible before Command-W");
        }
        if (!host_.send(QStringLiteral("w"), closeKeyCode)) {
            return fail("Command-W was not handled by the application menu");
        }
        later(nextCheckDelay, &Verification::pressSettings);
    }

    void pressSettings()
    {
        // Zero is required, not one fewer than before: any other window the host counts fails the
        // test too.
        if (host_.visibleWindows() != 0) {
            return fail("Command-W did not close the settings window");
        }
        if (!host_.send(QStringLiteral(","), settingsKeyCode)) {
            return fail("Command-, was not handled by the application menu");
        }
        later(nextCheckDelay, &Verification::confirmReopened);
    }

    void confirmReopened()
    {
        if (host_.visibleWindows() < 1) {
            return fail("Command-, did not reopen settings");
        }
        host_.printOutput(QString::fromLatin1(ApplicationShortcutVerification::passLine));
        host_.terminate();
    }

    void fail(const char* message)
    {
        host_.printError(QString::fromLatin1(ApplicationShortcutVerification::failPrefix) + QLatin1String(message));
        host_.exitWithFailure();
    }

    void later(double seconds, void (Verification::*step)())
    {
        // The task owns a reference to the object, which keeps the test alive between steps; a
        // step that schedules nothing lets it go.
        host_.scheduler.after(seconds, [self = shared_from_this(), step] { ((*self).*step)(); });
    }

    ApplicationShortcutVerification::Host host_;
};

}  // namespace

void ApplicationShortcutVerification::run(Host host)
{
    // start() uses shared_from_this, so the object must already belong to a shared_ptr. This
    // temporary one may end with the statement, since the scheduled task holds its own.
    std::make_shared<Verification>(std::move(host))->start();
}

void ApplicationShortcutVerification::run(platform::Scheduler& scheduler, Perform perform,
                                          std::function<void()> terminate)
{
    run(Host{
        scheduler,
        [] { return static_cast<int>(OrvelAppAppearance::visibleTitledWindows().size()); },
        [perform = std::move(perform)](const QString& key, int keyCode) {
            const QKeySequence shortcut = commandShortcut(key, keyCode);
            // A key and code that do not match give an empty sequence, which counts as unhandled
            // without calling perform.
            return !shortcut.isEmpty() && perform(shortcut);
        },
        [](const QString& line) { printLine(stdout, line); },
        [](const QString& line) { printLine(stderr, line); },
        std::move(terminate),
        // The failure is the answer: nothing of the normal termination may run after it.
        [] { std::_Exit(1); },
    });
}

QKeySequence ApplicationShortcutVerification::commandShortcut(const QString& key, int keyCode)
{
    // Key and code must agree: "w" with 13 gives Command-W, while "w" with 43 gives an empty
    // sequence. An unknown code maps to an empty string, so an empty key has to be turned away
    // separately or it would match.
    if (key.isEmpty() || keyOfCode(keyCode) != key) {
        return {};
    }
    return OrvelAppAppearance::keySequence(key, OrvelAppAppearance::CommandModifier);
}

}  // namespace Zintor
