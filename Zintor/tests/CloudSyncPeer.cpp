// A second machine for the sync tests: a real settings store with sync on, over the cloud
// drive folder given as its argument, driven by lines on standard input:
//   enabled 0|1, appearance system|light|dark, menubar 0|1   assign locally
//   state                                                     print "<enabled> <appearance> <menubar>"
#include <Zintor/Preferences.h>

#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <iostream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // A wrong argument count ends the program before any store is created or the folder is used.
    if (argc != 2)
        return 2;
    // The settings live in memory, so each peer starts without saved values and leaves none
    // behind. The sync switch is set before the store is built on them.
    auto defaults = std::make_shared<platform::MemoryDefaultsStore>();
    defaults->setValue(QStringLiteral("iCloudSyncEnabled"), true);
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    Zintor::Preferences store(defaults, applier, loginItem, argv[1]);
    store.startCloudSync();

    const auto run = [&](const std::string& line) {
        // "menubar 1" splits into "menubar" and "1". Without a space the whole line is the command
        // and the value is empty.
        const std::size_t space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
        // The endl flushes, so a reader at the other end of a pipe gets the answer at once.
        // Unknown commands are ignored, a switch value other than "1" means off, and an unknown
        // appearance becomes system.
        if (command == "state")
            std::cout << store.enabled() << ' ' << rawValue(store.appearance()).toStdString() << ' '
                      << store.showsMenuBarIcon() << std::endl;
        else if (command == "enabled")
            store.setEnabled(value == "1");
        else if (command == "menubar")
            store.setShowsMenuBarIcon(value == "1");
        else if (command == "appearance")
            store.setAppearance(Zintor::appAppearanceFromRawValue(QString::fromStdString(value))
                                    .value_or(Zintor::AppAppearance::system));
    };
    // Holds an unfinished line between reads: "enab" waits here until "led 1" and its newline
    // arrive.
    std::string pending;
    // Input comes through the event loop, so waiting for a command does not block other events.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t length = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // Zero is the end of input and a negative length an error. Both end the peer, and a line
        // without its newline is dropped.
        if (length <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(length));
        // One read may bring several lines; they run in the order they came.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            run(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    });
    return application.exec();
}
