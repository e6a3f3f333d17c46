// What a huge icon theme costs the switch: the built application on the test desktop, in
// private folders that are either clean or choose (gtk-3.0/settings.ini) a theme naming 20,000
// folders, each present and empty. Pellix starts beside two plain applications and is heard
// switching; then an application starts whose desktop entry names an icon found nowhere, and
// the next Super+Tab has to look that icon up. Timed as an outside observer sees it (Damage):
// Super+Tab to the panel's first pixels, Escape to the panel gone; then Pellix's resident memory.
// Rounds alternate clean and huge in one run; medians are printed.
//   huge_icon_theme_bench [--rounds R] [--folders N]   (default: 10 rounds, 20000 folders)
#include "DamageWatcher.h"

#include <FixtureClient.h>
#include <PellixProcess.h>
#include <SwitcherPanelProbe.h>
#include <XTestKeyboard.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pellix::bench::Clock;
using pellix::testing::FixtureClient;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, escape = 0xff1b;

bool writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The theme once for the run; each huge sandbox links to it.
bool makeHugeTheme(const QString& folder, int folders)
{
    QByteArray index = "[Icon Theme]\nName=Huge\nDirectories=";
    QByteArray groups;
    for (int number = 0; number < folders; ++number) {
        const QByteArray name = "apps/" + QByteArray::number(number);
        index += (number ? "," : "") + name;
        groups += "[" + name + "]\nSize=48\nType=Fixed\n";
        if (!QDir().mkpath(folder + QStringLiteral("/") + QString::fromLatin1(name))) {
            return false;
        }
    }
    return writeFile(folder + QStringLiteral("/index.theme"), index + "\n" + groups);
}

long residentKib(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

struct Round {
    double firstPixelsMs = -1, closedMs = -1;
    long residentKib = -1;
};

std::optional<Round> measure(const QString& hugeTheme, pellix::bench::DamageWatcher& watcher,
                             pellix::testing::XTestKeyboard& keyboard)
{
    pellix::testing::Sandbox sandbox;
    if (!hugeTheme.isEmpty()) {
        QDir().mkpath(sandbox.path("home") + QStringLiteral("/.icons"));
        if (!QFile::link(hugeTheme, sandbox.path("home") + QStringLiteral("/.icons/Huge")) ||
            !writeFile(sandbox.path("config") + QStringLiteral("/gtk-3.0/settings.ini"),
                       "[Settings]\ngtk-icon-theme-name=Huge\n")) {
            return std::nullopt;
        }
    }
    if (!writeFile(sandbox.path("data") + QStringLiteral("/applications/target.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Target\nExec=target\nStartupWMClass=Target\n"
                   "Icon=found-nowhere\n")) {
        return std::nullopt;
    }
    auto alpha = FixtureClient::start({"--class", "Alpha", "--title", "Alpha"});
    auto bravo = FixtureClient::start({"--class", "Bravo", "--title", "Bravo"});
    pellix::testing::Pellix pellix(sandbox, {QStringLiteral("--launched-as-login-item")});
    const pid_t pid = static_cast<pid_t>(pellix.pid());
    if (!alpha || !bravo || !pellix::testing::switchOnceListening(keyboard, pid, 10s)) {
        return std::nullopt;
    }
    auto target = FixtureClient::start({"--class", "Target", "--title", "Target"});
    if (!target) {
        return std::nullopt;
    }

    Round round;
    watcher.beginRound();
    const auto sent = Clock::now();
    keyboard.press(superL);
    keyboard.type(tab);
    const bool painted = pellix::testing::waitUntil(
        [&] {
            const auto popup = watcher.largestPopup();
            return popup && popup->firstDamage;
        },
        10s);
    const auto popup = watcher.largestPopup();
    const auto escaped = Clock::now();
    keyboard.type(escape);
    keyboard.release(superL);
    const bool closed = painted && pellix::testing::waitUntil([&] { return !watcher.isMapped(popup->id); }, 10s);
    const auto gone = Clock::now();
    if (!painted || !closed) {
        return std::nullopt;
    }
    round.firstPixelsMs = std::chrono::duration<double, std::milli>(*popup->firstDamage - sent).count();
    round.closedMs = std::chrono::duration<double, std::milli>(gone - escaped).count();
    // The look-up has ended once a further session shows the target's tile: a switch opened
    // after it serves every icon from the cache.
    if (!pellix::testing::switchOnceListening(keyboard, pid, 10s)) {
        return std::nullopt;
    }
    round.residentKib = residentKib(pellix.pid());
    return round;
}

double median(std::vector<double> values)
{
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int rounds = 10, folders = 20000;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--rounds") == 0) {
            rounds = std::atoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--folders") == 0) {
            folders = std::atoi(argv[index + 1]);
        }
    }
    QTemporaryDir themes;
    const QString hugeTheme = themes.filePath(QStringLiteral("Huge"));
    if (!themes.isValid() || !makeHugeTheme(hugeTheme, folders)) {
        std::fprintf(stderr, "the huge theme could not be made\n");
        return 2;
    }
    pellix::bench::DamageWatcher watcher;
    pellix::testing::XTestKeyboard keyboard;
    if (!watcher.isAvailable()) {
        std::fprintf(stderr, "the X server has no Damage extension\n");
        return 2;
    }

    std::vector<double> pixels[2], closing[2], memory[2];
    for (int round = 0; round < 2 * rounds; ++round) {
        const int huge = round % 2;
        const std::optional<Round> measured = measure(huge ? hugeTheme : QString(), watcher, keyboard);
        if (!measured) {
            std::fprintf(stderr, "round %d (%s) did not complete\n", round, huge ? "huge" : "clean");
            return 1;
        }
        pixels[huge].push_back(measured->firstPixelsMs);
        closing[huge].push_back(measured->closedMs);
        memory[huge].push_back(static_cast<double>(measured->residentKib));
    }
    std::printf("%-34s %10s %10s %8s\n", "median of rounds", "clean", "huge", "ratio");
    const auto row = [](const char* what, const std::vector<double>* values) {
        const double clean = median(values[0]), huge = median(values[1]);
        std::printf("%-34s %10.1f %10.1f %8.2f\n", what, clean, huge, clean > 0 ? huge / clean : 0.0);
    };
    row("Super+Tab to first pixels (ms)", pixels);
    row("Escape to panel gone (ms)", closing);
    row("resident memory after (KiB)", memory);
    return 0;
}
