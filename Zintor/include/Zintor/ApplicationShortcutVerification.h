#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

namespace platform {
class Scheduler;
}

namespace Zintor {

// The key equivalent self-test ("--verify-app-shortcuts"): checks that Ctrl+W (the Command-W of
// the in-application keys) closes the settings window without quitting and that Ctrl+, opens
// it again, both through the main menu. Success prints one line on standard output and quits
// normally; the first failed check prints one line on standard error and ends the process at
// once with status 1. Main thread only.
class ApplicationShortcutVerification {
public:
    ApplicationShortcutVerification() = delete;

    static constexpr const char* passLine =
        "APP SHORTCUT VERIFY PASS: Command-W closes the window without quitting; Command-, opens settings";
    static constexpr const char* failPrefix = "APP SHORTCUT VERIFY FAIL: ";

    // What the self-test needs of its process.
    struct Host {
        platform::Scheduler& scheduler;
        // The number of the application's visible titled windows.
        std::function<int()> visibleWindows;
        // Offers the key with Command to the main menu; true when the menu performed it.
        std::function<bool(const QString& key, int keyCode)> send;
        // Writes the line and a line feed, then flushes.
        std::function<void(const QString& line)> printOutput;
        std::function<void(const QString& line)> printError;
        // Ends the process through the application's normal termination.
        std::function<void()> terminate;
        // Ends the process at once with status 1; in tests it returns, and the self-test stops.
        std::function<void()> exitWithFailure;
    };

    // Offers a shortcut to the application's key equivalents; true when the main menu performed it.
    using Perform = std::function<bool(const QKeySequence& shortcut)>;

    // Starts the self-test on this process, its keys offered to perform.
    static void run(platform::Scheduler& scheduler, Perform perform, std::function<void()> terminate);
    static void run(Host host);

    // The in-application shortcut of the key pressed with Command ("w" is Ctrl+W); empty when
    // the virtual key code is not the key's (13 is "w", 43 is ",").
    static QKeySequence commandShortcut(const QString& key, int keyCode);
};

}  // namespace Zintor
