// How long the switcher takes to show, as the user sees it: on the test desktop, with N
// fixture applications (separate processes, each a window with an icon), the clock starts
// when the first XTEST key of the chord is sent and stops at the popup's first drawing as
// the X server reports it (Damage, watched from a connection of its own). Pellix's
// Super+Tab and the window manager's own Alt+Tab list run side by side on the same desktop;
// alttab too when it is installed. Runs end alternately with Escape and with an activation.
// Beside Pellix's figures stand its in-process stages: when its frame was rendered, and how
// many frames one open rendered.
// A row "N+h" repeats the first count with hostile clients beside. Then how long the
// keyboard stays frozen when the switcher or its key guard is stopped (see namespace hold).
// Each scenario is one function below and prints its own table.
//   switch_latency_harness [--runs R] [--apps N]... [--steps S] [--memory-switches M] [--hold-only]
//   (default: 50 runs, N = 10, 40 and 100, 30 Tab steps at each N, 1000 switches at 40;
//   --hold-only: only the hold figures, min(R, 20) runs a case)
#include "DamageWatcher.h"

#include <ChildProcess.h>
#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <Freezer.h>
#include <KeyGuardLookup.h>
#include <ShippedApplication.h>
#include <Tracer.h>
#include <XTestKeyboard.h>

#include <platform/ProcessStat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

namespace {

using pellix::bench::Clock;
using pellix::bench::DamageWatcher;
using pellix::testing::FixtureClient;
using pellix::testing::processEventsUntil;
using pellix::testing::ShippedApplication;
using pellix::testing::XTestKeyboard;

constexpr xcb_keysym_t superL = 0xffeb, altL = 0xffe9, controlL = 0xffe3, tab = 0xff09, escape = 0xff1b;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

struct Spread {
    double p50 = 0, p95 = 0;
};

Spread spread(const std::vector<double>& values)
{
    return {percentile(values, 0.5), percentile(values, 0.95)};
}

// Clients of the kind that once made every switch late: ten windows with 16 MB icons
// claiming sides no icon has, and windows changing their type in bursts. Running beside
// the applications, they should change the figures by little.
std::vector<std::unique_ptr<FixtureClient>> startHostileClients()
{
    std::vector<std::unique_ptr<FixtureClient>> clients;
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--windows", "10", "--hostile-icon", "2000:16384", "--class", "HostileIcons"},
          std::vector<std::string>{"--windows", "2", "--flip-types", "--class", "HostileTypes"}}) {
        auto client = FixtureClient::start(options, std::chrono::seconds(60));
        if (!client)
            return {};
        clients.push_back(std::move(client));
    }
    return clients;
}

// The desktop every scenario runs on: the fixture applications (hostile clients beside when
// asked), the application controller as it ships, an XTEST keyboard and the outside
// watcher.
class Desktop {
public:
    // What did not start; empty when everything did.
    std::string start(int applications, bool hostileBeside = false)
    {
        for (int i = 0; i < applications; ++i) {
            auto client = FixtureClient::start({"--class", "Application" + std::to_string(i), "--title",
                                                "Document " + std::to_string(i), "--icon", "64"});
            if (!client)
                return "fixture application " + std::to_string(i);
            clients_.push_back(std::move(client));
        }
        // Started last: while they flood the window manager, new windows wait long to be managed.
        if (hostileBeside) {
            hostile_ = startHostileClients();
            if (hostile_.empty())
                return "the hostile clients";
        }
        road_ = std::make_unique<ShippedApplication>();
        road_->app().panel().setOnFramePainted([this] {
            ++paints_;
            if (!painted_)
                painted_ = Clock::now();
        });
        if (!road_->start())
            return "the keyboard tap";
        return watcher_.isAvailable() ? "" : "the damage watcher";
    }

    ShippedApplication& road() { return *road_; }
    void forgetClientLines()
    {
        for (const auto& client : clients_)
            client->forgetLines();
    }
    XTestKeyboard& keyboard() { return keyboard_; }
    DamageWatcher& watcher() { return watcher_; }
    xcb_window_t panelWindow() const { return static_cast<xcb_window_t>(road_->app().panel().window()->winId()); }

    void beginRound()
    {
        watcher_.beginRound();
        painted_.reset();
        paints_ = 0;
    }
    std::optional<Clock::time_point> painted() const { return painted_; }
    int paints() const { return paints_; }

private:
    std::vector<std::unique_ptr<FixtureClient>> clients_;
    std::vector<std::unique_ptr<FixtureClient>> hostile_;
    std::unique_ptr<ShippedApplication> road_;
    XTestKeyboard keyboard_;
    DamageWatcher watcher_;
    std::optional<Clock::time_point> painted_;
    int paints_ = 0;
};

// A switcher as the harness drives it: the modifier held while Tab is typed, and whether
// it has gone quiet again after a run.
struct Switcher {
    std::string name;
    xcb_keysym_t modifier;
    std::function<bool()> isIdle;
    bool inProcess = false;
};

struct OpenFigures {
    std::vector<double> mapped, firstPixels, painted, paints;
};

// Waits until the drawing the server reports has stopped for a moment, so that a round's
// damage is all in before it is read.
void waitForQuietDamage(DamageWatcher& watcher, xcb_window_t window)
{
    processEventsUntil(
        [&] {
            const auto seen = watcher.window(window);
            return seen && seen->lastDamage && Clock::now() - *seen->lastDamage > std::chrono::milliseconds(30);
        },
        1000);
}

// Begins a round, holds the switcher's modifier and types Tab: when the key went out, and
// whether the popup has drawn (and, when asked, the road has rendered its frame) by now.
struct Opened {
    Clock::time_point sent;
    bool shown;
    std::optional<DamageWatcher::Window> popup;
};

Opened openPopup(Desktop& desktop, const Switcher& switcher, bool untilRendered)
{
    DamageWatcher& watcher = desktop.watcher();
    desktop.beginRound();
    desktop.keyboard().press(switcher.modifier);
    desktop.keyboard().roundTrip();
    const auto sent = Clock::now();
    desktop.keyboard().type(tab);
    const bool shown = processEventsUntil([&] {
        const auto popup = watcher.largestPopup();
        return popup && popup->firstDamage && (!untilRendered || desktop.painted());
    });
    return {sent, shown, watcher.largestPopup()};
}

// One chord per run; odd runs end with Escape, even runs by releasing the modifier, which
// activates the selected application. The first run warms caches and is not counted.
std::optional<OpenFigures> measureOpen(Desktop& desktop, const Switcher& switcher, int runs)
{
    XTestKeyboard& keyboard = desktop.keyboard();
    DamageWatcher& watcher = desktop.watcher();
    OpenFigures figures;
    for (int run = 0; run <= runs; ++run) {
        const auto [sent, shown, popup] = openPopup(desktop, switcher, switcher.inProcess);
        if (run % 2 == 1)
            keyboard.type(escape);
        keyboard.release(switcher.modifier);
        if (!shown || !processEventsUntil([&] { return !watcher.isMapped(popup->id) && switcher.isIdle(); }))
            return std::nullopt;
        if (run == 0)
            continue;
        figures.mapped.push_back(milliseconds(*popup->mappedAt - sent));
        figures.firstPixels.push_back(milliseconds(*popup->firstDamage - sent));
        if (switcher.inProcess) {
            figures.painted.push_back(milliseconds(*desktop.painted() - sent));
            figures.paints.push_back(desktop.paints());
        }
    }
    return figures;
}

struct OpenRow {
    std::string name;
    int applications;
    OpenFigures figures;
    bool hostileBeside = false;
};

void printOpenRows(const std::vector<OpenRow>& rows, int runs)
{
    std::printf("\nSwitcher shown: key sent -> popup mapped / first pixels (Damage); %d runs, ms\n", runs);
    std::printf("%-14s %5s  %-17s %-17s %-19s %s\n", "switcher", "apps", "mapped p50/p95", "first px p50/p95",
                "rendered p50/p95", "frames/open");
    for (const OpenRow& row : rows) {
        const Spread mapped = spread(row.figures.mapped), pixels = spread(row.figures.firstPixels);
        const std::string apps = std::to_string(row.applications) + (row.hostileBeside ? "+h" : "");
        std::printf("%-14s %5s  %7.2f / %-7.2f %7.2f / %-7.2f", row.name.c_str(), apps.c_str(), mapped.p50, mapped.p95,
                    pixels.p50, pixels.p95);
        if (!row.figures.painted.empty()) {
            const Spread painted = spread(row.figures.painted);
            std::printf(" %7.2f / %-9.2f %.1f", painted.p50, painted.p95, percentile(row.figures.paints, 0.5));
        }
        std::printf("\n");
    }
    std::printf("\nPellix first pixels / the window manager's list (goal <= 0.8)\n");
    for (const OpenRow& pellix : rows) {
        if (pellix.name != "pellix" || pellix.hostileBeside)
            continue;
        for (const OpenRow& peer : rows) {
            if (peer.name == "pellix" || peer.applications != pellix.applications || peer.hostileBeside)
                continue;
            const Spread a = spread(pellix.figures.firstPixels), b = spread(peer.figures.firstPixels);
            std::printf("  %3d apps vs %-10s p50 %.2f  p95 %.2f\n", pellix.applications, peer.name.c_str(),
                        a.p50 / b.p50, a.p95 / b.p95);
        }
    }
}

// Tab steps inside one open session: the time from the key to the panel's first and last
// drawing, and how much of the panel that drawing covered.
bool measureTabSteps(Desktop& desktop, int applications, int steps)
{
    XTestKeyboard& keyboard = desktop.keyboard();
    DamageWatcher& watcher = desktop.watcher();
    const xcb_window_t panel = desktop.panelWindow();
    // Types Tab and waits until the panel has drawn and gone quiet again.
    const auto tabAndWait = [&] {
        keyboard.type(tab);
        const bool drawn = processEventsUntil([&] {
            const auto seen = watcher.window(panel);
            return seen && seen->firstDamage;
        });
        if (drawn)
            waitForQuietDamage(watcher, panel);
        return drawn;
    };
    desktop.beginRound();
    keyboard.press(superL);
    if (!tabAndWait())
        return false;

    std::vector<double> first, last, covered;
    for (int step = 0; step < steps; ++step) {
        desktop.beginRound();
        keyboard.roundTrip();
        const auto sent = Clock::now();
        if (!tabAndWait())
            return false;
        const auto seen = watcher.window(panel);
        first.push_back(milliseconds(*seen->firstDamage - sent));
        last.push_back(milliseconds(*seen->lastDamage - sent));
        const QRect whole(QPoint(0, 0), seen->geometry.size());
        covered.push_back(100.0 * static_cast<double>(pellix::bench::areaOf(seen->damaged & whole)) /
                          static_cast<double>(pellix::bench::areaOf(whole)));
    }
    keyboard.type(escape);
    keyboard.release(superL);
    if (!processEventsUntil([&] { return !watcher.isMapped(panel) && desktop.road().isIdle(); }))
        return false;

    const Spread a = spread(first), b = spread(last), c = spread(covered);
    std::printf("\nTab step at %d apps (%d steps): first drawing p50 %.2f / p95 %.2f ms, last %.2f / %.2f ms,"
                " panel area repainted p50 %.1f %% / p95 %.1f %%\n",
                applications, steps, a.p50, a.p95, b.p50, b.p95, c.p50, c.p95);
    return true;
}

// How often the server draws a whole popup in one open, and when the open's last drawing
// comes ("settled"): each open is left alone until its drawing has stopped, then cancelled.
struct DrawingRow {
    std::string name;
    int applications;
    std::vector<double> wholeDrawings, settled;
};

bool measureDrawings(Desktop& desktop, const std::vector<Switcher>& switchers, int applications, int runs,
                     std::vector<DrawingRow>& rows)
{
    XTestKeyboard& keyboard = desktop.keyboard();
    DamageWatcher& watcher = desktop.watcher();
    for (const Switcher& switcher : switchers) {
        DrawingRow row{switcher.name, applications, {}, {}};
        for (int run = 0; run <= runs; ++run) {
            const auto [sent, shown, popup] = openPopup(desktop, switcher, false);
            if (shown)
                waitForQuietDamage(watcher, popup->id);
            const auto seen = shown ? watcher.window(popup->id) : std::nullopt;
            keyboard.type(escape);
            keyboard.release(switcher.modifier);
            if (!seen || !processEventsUntil([&] { return !watcher.isMapped(popup->id) && switcher.isIdle(); }))
                return false;
            if (run == 0)
                continue;
            row.wholeDrawings.push_back(seen->wholeWindowDrawings);
            row.settled.push_back(milliseconds(*seen->lastDamage - sent));
        }
        rows.push_back(std::move(row));
    }
    return true;
}

void printDrawingRows(const std::vector<DrawingRow>& rows, int runs)
{
    std::printf("\nDrawings per open as the server reports them (Damage), %d runs: whole-popup drawings,"
                " last drawing (settled) after the key\n",
                runs);
    std::printf("%-14s %5s  %-22s %-20s %s\n", "switcher", "apps", "whole drawings p50/max", "settled p50/p95 ms",
                "settled p50 / openbox list (goal <= 0.8)");
    for (const DrawingRow& row : rows) {
        const Spread settled = spread(row.settled);
        std::printf("%-14s %5d  %7.0f / %-12.0f %7.2f / %-10.2f", row.name.c_str(), row.applications,
                    percentile(row.wholeDrawings, 0.5), percentile(row.wholeDrawings, 1.0), settled.p50, settled.p95);
        for (const DrawingRow& peer : rows) {
            if (peer.name == "openbox list" && peer.applications == row.applications && row.name != peer.name)
                std::printf(" %.2f", settled.p50 / spread(peer.settled).p50);
        }
        std::printf("\n");
    }
}

long residentKilobytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapKilobytes()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

// Switches, every other one activating an application, with the keyboard tap stopped and
// started between them, as the application does when the user turns it off and on;
// resident memory must not grow.
bool measureMemory(Desktop& desktop, int applications, int switches, long plain)
{
    XTestKeyboard& keyboard = desktop.keyboard();
    DamageWatcher& watcher = desktop.watcher();
    ShippedApplication& road = desktop.road();
    const int warmUp = std::min(50, switches / 4);
    const xcb_window_t panel = desktop.panelWindow();
    long before = 0, heapBefore = 0;
    for (int round = 0; round < switches; ++round) {
        if (round == warmUp) {
            before = residentKilobytes();
            heapBefore = heapKilobytes();
        }
        desktop.beginRound();
        keyboard.press(superL);
        keyboard.type(tab);
        if (!processEventsUntil([&] { return desktop.painted() && watcher.isMapped(panel); }))
            return false;
        if (round % 2 == 1)
            keyboard.type(escape);
        keyboard.release(superL);
        if (!processEventsUntil([&] { return !watcher.isMapped(panel) && road.isIdle(); }))
            return false;
        if (!road.pauseAndResume())
            return false;
        desktop.forgetClientLines();
    }
    const long after = residentKilobytes(), heapAfter = heapKilobytes();
    const int counted = switches - warmUp;
    const double rounds = std::max(1, counted);
    std::printf(
        "\nMemory at %d apps over %d switches (half of them activating, switching paused and resumed between): resident %ld KB -> %ld KB"
        " (%+.2f KB per switch), heap in use %ld KB -> %ld KB (%+.2f KB per switch)\n",
        applications, counted, before, after, static_cast<double>(after - before) / rounds, heapBefore, heapAfter,
        static_cast<double>(heapAfter - heapBefore) / rounds);
    std::printf("  plain Qt tray program %ld KB resident: before / plain %.2f, after / plain %.2f (goal <= 1.4)\n",
                plain, plain > 0 ? static_cast<double>(before) / static_cast<double>(plain) : 0.0,
                plain > 0 ? static_cast<double>(after) / static_cast<double>(plain) : 0.0);
    return true;
}

long residentKilobytesOf(pid_t pid);

// The peer's resident memory: the plain Qt tray program, started on this desktop and
// measured once it has settled, then stopped by its pid.
long plainTrayResidentKilobytes()
{
    auto plain = pellix::testing::ChildProcess::start(PELLIX_PLAIN_TRAY_PROGRAM, {});
    if (!plain)
        return 0;
    processEventsUntil([] { return false; }, 3000);
    return residentKilobytesOf(plain->pid());
}

// One switch that ends with Escape, and the road idle again.
bool switchOnce(Desktop& desktop)
{
    XTestKeyboard& keyboard = desktop.keyboard();
    const xcb_window_t panel = desktop.panelWindow();
    desktop.beginRound();
    keyboard.press(superL);
    keyboard.type(tab);
    const bool shown = processEventsUntil([&] { return desktop.painted() && desktop.watcher().isMapped(panel); });
    keyboard.type(escape);
    keyboard.release(superL);
    return shown && processEventsUntil([&] { return !desktop.watcher().isMapped(panel) && desktop.road().isIdle(); });
}

// Resident memory of the road after its first switches, with hostile clients and applications
// with large icons beside (their windows switched over), and once they have quit and a switch has been made without them:
// what they brought must be gone again.
bool measureHostileMemory(int applications, int switches, long plain)
{
    Desktop desktop;
    if (const std::string missing = desktop.start(applications); !missing.empty()) {
        std::fprintf(stderr, "switch_latency_harness: the desktop for the memory run did not start: %s\n",
                     missing.c_str());
        return false;
    }
    for (int i = 0; i < 3; ++i)
        if (!switchOnce(desktop))
            return false;
    const long start = residentKilobytes();
    long beside = 0;
    {
        auto hostile = startHostileClients();
        if (hostile.empty())
            return false;
        // And applications with the largest icons a window may give.
        for (int i = 0; i < 20; ++i) {
            auto client = FixtureClient::start({"--class", "BigIcon" + std::to_string(i), "--icon", "256"});
            if (!client)
                return false;
            hostile.push_back(std::move(client));
        }
        for (int i = 0; i < switches; ++i)
            if (!switchOnce(desktop))
                return false;
        beside = residentKilobytes();
    }
    // The road hears of their end by the workspace; switches in between see them leave.
    const auto count = [&] { return desktop.road().workspace().runningApplications().size(); };
    processEventsUntil([&] { return count() <= static_cast<std::size_t>(applications); }, 10000);
    for (int i = 0; i < 3; ++i)
        if (!switchOnce(desktop))
            return false;
    processEventsUntil([] { return false; }, 500);
    const long after = residentKilobytes();
    std::printf(
        "\nMemory around hostile clients and 20 large-icon applications at %d apps (%d switches beside them): resident %ld KB -> %ld KB beside"
        " -> %ld KB after they quit (%+ld KB, goal within 2048); plain Qt tray program %ld KB, after / plain %.2f"
        " (goal <= 1.4)\n",
        applications, switches, start, beside, after, after - start, plain,
        plain > 0 ? static_cast<double>(after) / static_cast<double>(plain) : 0.0);
    return true;
}

// A "<field>: <kilobytes>" line of a /proc file of the process; 0 when there is none.
long kilobytesIn(pid_t pid, const char* file, const char* field)
{
    long value = 0;
    if (FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/" + file).c_str(), "r")) {
        char line[256];
        const std::string format = std::string(field) + ": %ld";
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, format.c_str(), &value) == 1)
                break;
        std::fclose(status);
    }
    return value;
}

long residentKilobytesOf(pid_t pid)
{
    return kilobytesIn(pid, "status", "VmRSS");
}

// The shipped executable as the user runs it (a login launch, settings of its own), among the
// applications, switched to and away from with the real keys: its resident memory after the
// first switches and after all of them, beside the plain program's.
bool measureShippedMemory(int applications, int switches, long plain)
{
    std::vector<std::unique_ptr<FixtureClient>> clients;
    for (int i = 0; i < applications; ++i) {
        auto client = FixtureClient::start({"--class", "Application" + std::to_string(i), "--icon", "64"});
        if (!client)
            return false;
        clients.push_back(std::move(client));
    }
    QTemporaryDir home;
    for (const char* folder : {"runtime", "config", "cache", "data"})
        QDir(home.path()).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const std::pair<const char*, QString> environment[] = {
        {"PELLIX_RUNTIME_DIR", home.filePath(QStringLiteral("runtime"))},
        {"XDG_CONFIG_HOME", home.filePath(QStringLiteral("config"))},
        {"XDG_CACHE_HOME", home.filePath(QStringLiteral("cache"))}};
    std::vector<std::pair<const char*, QByteArray>> saved;
    for (const auto& [name, value] : environment) {
        saved.emplace_back(name, qgetenv(name));
        qputenv(name, QFile::encodeName(value));
    }
    auto pellix = pellix::testing::ChildProcess::start(PELLIX_EXECUTABLE, {"--launched-as-login-item"});
    for (const auto& [name, value] : saved)
        qputenv(name, value);
    if (!pellix)
        return false;
    XTestKeyboard keyboard;
    DamageWatcher watcher;
    const auto switchOnce = [&] {
        watcher.beginRound();
        keyboard.press(superL);
        keyboard.type(tab);
        const bool shown = processEventsUntil(
            [&] {
                const auto popup = watcher.largestPopup();
                return popup && popup->firstDamage;
            },
            3000);
        const auto popup = watcher.largestPopup();
        keyboard.type(escape);
        keyboard.release(superL);
        return shown && processEventsUntil([&] { return !watcher.isMapped(popup->id); }, 3000);
    };
    // Listening once its first examination has run: the first switch may need a moment.
    if (!pellix::testing::waitUntil(switchOnce, std::chrono::seconds(20)))
        return false;
    long start = 0;
    for (int i = 0; i < switches; ++i) {
        if (!switchOnce())
            return false;
        if (i == std::min(50, switches / 4))
            start = residentKilobytesOf(pellix->pid());
    }
    const long after = residentKilobytesOf(pellix->pid());
    std::printf("\nThe shipped executable at %d apps over %d switches: resident %ld KB -> %ld KB (proportional %ld KB"
                " at the end); plain Qt tray program %ld KB: %.2f -> %.2f of it (goal <= 1.4)\n",
                applications, switches, start, after, kilobytesIn(pellix->pid(), "smaps_rollup", "Pss"), plain,
                plain > 0 ? static_cast<double>(start) / plain : 0.0,
                plain > 0 ? static_cast<double>(after) / plain : 0.0);
    return true;
}

// alttab, when it is installed, bound to Control+Tab so that it meets neither switcher.
class AltTab {
public:
    AltTab()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("alttab"));
        if (!program.isEmpty())
            process_ = pellix::testing::ChildProcess::start(program.toStdString(), {"-mk", "Control_L", "-kk", "Tab"});
    }
    bool isRunning() const { return process_ != nullptr; }

private:
    std::unique_ptr<pellix::testing::ChildProcess> process_;
};

struct Options {
    int runs = 50;
    std::vector<int> counts;
    int steps = 30;
    int memorySwitches = 1000;
    bool holdOnly = false;
};

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold-only") == 0) {
            options.holdOnly = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        const int value = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0)
            options.runs = std::max(1, value);
        else if (std::strcmp(argv[i], "--apps") == 0)
            options.counts.push_back(std::max(1, value));
        else if (std::strcmp(argv[i], "--steps") == 0)
            options.steps = std::max(0, value);
        else if (std::strcmp(argv[i], "--memory-switches") == 0)
            options.memorySwitches = std::max(0, value);
        ++i;
    }
    if (options.counts.empty())
        options.counts = {10, 40, 100};
    return options;
}

// The window manager's list and alttab finish with the popup unmapped; they have no other
// state the harness can see.
std::vector<Switcher> switchersOn(Desktop& desktop, const AltTab& altTab)
{
    std::vector<Switcher> switchers;
    switchers.push_back({"pellix", superL, [&desktop] { return desktop.road().isIdle(); }, true});
    switchers.push_back({"openbox list", altL, [] { return true; }});
    if (altTab.isRunning())
        switchers.push_back({"alttab", controlL, [] { return true; }});
    return switchers;
}

// How long the keyboard stays frozen when one of the switcher's two processes stops: the
// road runs in a process of its own, and a key typed after the stop is timed from its
// XTEST send until the focused fixture window has it. Cases: the road stopped (SIGSTOP),
// its key guard stopped by a signal or by a tracer or frozen with its cgroup, the guard
// killed; each idle (Tab with
// Super, then F5) and in a session (F5, then F5 again), timed from the first key's send to
// the second key's arrival. The only
// application is that window, so a release brings it back to the front. Prints the
// figures, or the reason there are none; asserts nothing.
namespace hold {

constexpr xcb_keysym_t f5 = 0xffc2;

std::string keyLine(xcb_window_t window, pellix::testing::XTestKeyboard& keyboard, xcb_keysym_t keysym)
{
    return "key " + std::to_string(window) + " " + std::to_string(keyboard.keycode(keysym));
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

using pellix::testing::isStopped;

// Milliseconds from sending the first key until the window has the second, typed right
// behind it; none when it never comes. The first key may be one the stopped process holds
// (and loses, when it is the guard); the second is held behind it.
std::optional<double> timeKeys(FixtureClient& window, pellix::testing::XTestKeyboard& keyboard, xcb_keysym_t first,
                               xcb_keysym_t second)
{
    // Waiting on the line itself wakes as it comes.
    window.forgetLines();
    const auto sent = Clock::now();
    keyboard.type(first);
    keyboard.press(second);
    if (!window.waitForLine(keyLine(window.windows().front(), keyboard, second), std::chrono::seconds(3)))
        return std::nullopt;
    const auto arrived = Clock::now();
    keyboard.release(second);
    return std::chrono::duration<double, std::milli>(arrived - sent).count();
}

// Waits until the road's tap has its grabs again (a Super+Tab opens a session, Escape ends
// it) and has decided every key typed so far (a key typed last reaches the window).
bool listening(pellix::testing::ChildProcess& host, FixtureClient& window, pellix::testing::XTestKeyboard& keyboard)
{
    const bool open = pellix::testing::waitUntil(
        [&] {
            const auto lines = host.lines();
            const std::size_t opened = countOf(lines, "session open"), closed = countOf(lines, "session closed");
            keyboard.press(superL);
            keyboard.type(tab);
            const bool open = host.waitForLineCount("session open", opened + 1, std::chrono::milliseconds(500));
            keyboard.type(escape);
            keyboard.release(superL);
            return open && host.waitForLineCount("session closed", closed + 1);
        },
        std::chrono::seconds(10));
    return open && timeKeys(window, keyboard, f5, f5);
}

enum class Stopped { road, guardBySignal, guardByTracer, guardFrozen, guardKilled };

struct Case {
    const char* name;
    Stopped stopped;
    bool inSession;
};

// One run of a case: the hold, or none when the run failed.
std::optional<double> runOnce(const Case& test, pellix::testing::ChildProcess& host, FixtureClient& window,
                              pellix::testing::XTestKeyboard& keyboard)
{
    if (test.inSession) {
        const std::size_t opened = countOf(host.lines(), "session open");
        keyboard.press(superL);
        keyboard.type(tab);
        if (!host.waitForLineCount("session open", opened + 1))
            return std::nullopt;
    }
    const std::size_t closed = countOf(host.lines(), "session closed");
    const pid_t guard = pellix::testing::keyGuardOf(host.pid());
    if (guard == 0)
        return std::nullopt;
    std::optional<pellix::testing::Tracer> tracer;
    std::optional<pellix::testing::Freezer> freezer;
    switch (test.stopped) {
    case Stopped::road:
        host.signal(SIGSTOP);
        if (!pellix::testing::waitUntil([&] { return isStopped(host.pid()); }))
            return std::nullopt;
        break;
    case Stopped::guardBySignal:
        kill(guard, SIGSTOP);
        break;
    case Stopped::guardByTracer:
        tracer.emplace(guard);
        if (!tracer->attached())
            return std::nullopt;
        break;
    case Stopped::guardFrozen:
        if (!freezer.emplace(guard).frozen())
            return std::nullopt;
        break;
    case Stopped::guardKilled:
        kill(guard, SIGKILL);
        break;
    }
    if (!test.inSession)
        keyboard.press(superL);
    // Idle, Tab with Super is the key held; in a session any key is.
    const std::optional<double> held = timeKeys(window, keyboard, test.inSession ? f5 : tab, f5);
    keyboard.release(superL);
    if (test.stopped == Stopped::road)
        host.signal(SIGCONT);
    else if (!pellix::testing::waitUntil([&] { return pellix::testing::keyGuardOf(host.pid(), guard) != 0; }))
        return std::nullopt;
    tracer.reset();
    freezer.reset();
    // An open session ends once the road knows its keys went by.
    if (test.inSession && !host.waitForLineCount("session closed", closed + 1))
        return std::nullopt;
    if (!listening(host, window, keyboard))
        return std::nullopt;
    return held;
}

void report(int runs)
{
    auto window = FixtureClient::start({"--class", "Keys"});
    pellix::testing::XTestKeyboard keyboard;
    if (!window) {
        std::printf("hold after a stop: no fixture window\n");
        return;
    }
    keyboard.focus(window->windows().front());
    auto host = pellix::testing::ChildProcess::start(PELLIX_SWITCH_ROAD_HOST, {});
    if (!host || !host->waitForLine("ready", std::chrono::seconds(10))) {
        std::printf("hold after a stop: the switch road did not start\n");
        return;
    }
    const Case cases[] = {
        {"switcher SIGSTOP, idle", Stopped::road, false},
        {"switcher SIGSTOP, session", Stopped::road, true},
        {"guard SIGSTOP, idle", Stopped::guardBySignal, false},
        {"guard SIGSTOP, session", Stopped::guardBySignal, true},
        {"guard traced, idle", Stopped::guardByTracer, false},
        {"guard traced, session", Stopped::guardByTracer, true},
        {"guard frozen (cgroup), idle", Stopped::guardFrozen, false},
        {"guard frozen (cgroup), session", Stopped::guardFrozen, true},
        {"guard killed, session", Stopped::guardKilled, true},
    };
    std::printf("\n%-28s %-6s %-26s\n", "hold after a stop", "runs", "median / p95 (ms), goal 300");
    for (const Case& test : cases) {
        if (test.stopped == Stopped::guardFrozen && !pellix::testing::Freezer::available()) {
            std::printf("%-28s no cgroup freezer here\n", test.name);
            continue;
        }
        std::vector<double> holds;
        for (int run = 0; run < runs; ++run) {
            const std::optional<double> held = runOnce(test, *host, *window, keyboard);
            if (!held)
                break;
            holds.push_back(*held);
        }
        if (static_cast<int>(holds.size()) < runs) {
            std::printf("%-28s a run did not complete (%zu of %d)\n", test.name, holds.size(), runs);
            if (isStopped(host->pid()))
                host->signal(SIGCONT);
            continue;
        }
        std::printf("%-28s %-6d %8.2f / %-15.2f\n", test.name, runs, percentile(holds, 0.5), percentile(holds, 0.95));
    }
}

}  // namespace hold

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
    QApplication application(argc, argv);
    if (options.holdOnly) {
        hold::report(std::min(options.runs, 20));
        return 0;
    }
    std::vector<OpenRow> rows;
    std::vector<DrawingRow> drawingRows;
    const int memoryAt = std::find(options.counts.begin(), options.counts.end(), 40) != options.counts.end()
                             ? 40
                             : options.counts.back();
    AltTab altTab;
    if (!altTab.isRunning())
        std::printf("alttab is not installed: its row is left out\n");
    for (int count : options.counts) {
        Desktop desktop;
        if (const std::string missing = desktop.start(count); !missing.empty()) {
            std::fprintf(stderr, "switch_latency_harness: the desktop with %d applications did not start: %s\n", count,
                         missing.c_str());
            return 1;
        }
        for (const Switcher& switcher : switchersOn(desktop, altTab)) {
            auto figures = measureOpen(desktop, switcher, options.runs);
            if (!figures) {
                std::fprintf(stderr, "switch_latency_harness: %s with %d applications did not complete\n",
                             switcher.name.c_str(), count);
                return 1;
            }
            rows.push_back({switcher.name, count, std::move(*figures)});
        }
        if (!measureDrawings(desktop, switchersOn(desktop, altTab), count, options.runs, drawingRows)) {
            std::fprintf(stderr, "switch_latency_harness: the drawings per open did not complete\n");
            return 1;
        }
        if (options.steps > 0 && !measureTabSteps(desktop, count, options.steps)) {
            std::fprintf(stderr, "switch_latency_harness: the Tab steps did not complete\n");
            return 1;
        }
        if (count == memoryAt && options.memorySwitches > 0 &&
            !measureMemory(desktop, count, options.memorySwitches, plainTrayResidentKilobytes())) {
            std::fprintf(stderr, "switch_latency_harness: the repeated switches did not complete\n");
            return 1;
        }
    }
    {
        Desktop desktop;
        const Switcher pellix{"pellix", superL, [&desktop] { return desktop.road().isIdle(); }, true};
        const std::string missing = desktop.start(options.counts.front(), true);
        auto figures = missing.empty() ? measureOpen(desktop, pellix, options.runs) : std::nullopt;
        if (!figures) {
            std::fprintf(stderr, "switch_latency_harness: the switch with a hostile client beside did not complete%s\n",
                         missing.empty() ? "" : (": " + missing + " did not start").c_str());
            return 1;
        }
        rows.push_back({pellix.name, options.counts.front(), std::move(*figures), true});
    }
    if (options.memorySwitches > 0 &&
        !measureHostileMemory(memoryAt, std::min(50, options.memorySwitches), plainTrayResidentKilobytes())) {
        std::fprintf(stderr, "switch_latency_harness: the switches beside hostile clients did not complete\n");
        return 1;
    }
    if (options.memorySwitches > 0 &&
        !measureShippedMemory(memoryAt, options.memorySwitches, plainTrayResidentKilobytes())) {
        std::fprintf(stderr, "switch_latency_harness: the switches of the shipped executable did not complete\n");
        return 1;
    }
    printOpenRows(rows, options.runs);
    printDrawingRows(drawingRows, options.runs);
    hold::report(std::min(options.runs, 20));
    return 0;
}
