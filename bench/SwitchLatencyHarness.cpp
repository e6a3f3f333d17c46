// How long Command-Tab takes to show the switcher: on the test desktop, with N fixture
// applications running, Super+Tab is sent through XTEST and the harness times the panel
// window's map (seen by a client of its own, as the X server reports it) and the end of
// the panel's first paint. Escape ends each run. Prints median and 95th percentile; the
// last row ("N+h") repeats the first count with hostile clients beside. Then how long the
// keyboard stays frozen when the switcher is stopped (see namespace hold).
//   switch_latency_harness [--runs R] [--apps N]...   (default: 50 runs, N = 10 and 40)
#include "road/SwitcherRoad.h"

#include <ChildProcess.h>
#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <XTestKeyboard.h>

#include <platform/ProcessStat.h>

#include <QApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;
using pellix::testing::FixtureClient;
using pellix::testing::processEventsUntil;
using pellix::testing::SwitcherRoad;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, escape = 0xff1b;

// Watches the root window from a connection of its own and notes when an override-redirect
// window (the panel is the only one here) is mapped or unmapped.
class MapWatcher {
public:
    MapWatcher() : connection_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        reader_ = std::thread([this] { read(); });
    }
    ~MapWatcher()
    {
        // Wakes the reader out of its wait: the connection reads as broken.
        shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
        reader_.join();
        xcb_disconnect(connection_);
    }

    void reset()
    {
        std::lock_guard lock(mutex_);
        mapped_.reset();
    }
    std::optional<Clock::time_point> mapped() const
    {
        std::lock_guard lock(mutex_);
        return mapped_;
    }
    bool isMapped() const { return isMapped_; }

private:
    void read()
    {
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            const auto now = Clock::now();
            const std::uint8_t type = event->response_type & 0x7f;
            if (type == XCB_MAP_NOTIFY && reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect) {
                std::lock_guard lock(mutex_);
                if (!mapped_)
                    mapped_ = now;
                isMapped_ = true;
            } else if (type == XCB_UNMAP_NOTIFY) {
                isMapped_ = false;
            }
            std::free(event);
        }
    }

    xcb_connection_t* connection_;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> mapped_;
    std::atomic<bool> isMapped_ = false;
};

struct Figures {
    std::vector<double> mapped, painted;  // milliseconds
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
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

std::optional<Figures> measure(int applications, int runs, bool hostileBeside = false)
{
    std::vector<std::unique_ptr<FixtureClient>> clients;
    for (int i = 0; i < applications; ++i) {
        auto client = FixtureClient::start({"--class", "Application" + std::to_string(i)});
        if (!client)
            return std::nullopt;
        clients.push_back(std::move(client));
    }
    // Started last: while they flood the window manager, new windows wait long to be managed.
    const auto hostile = hostileBeside ? startHostileClients() : decltype(startHostileClients()){};
    if (hostileBeside && hostile.empty())
        return std::nullopt;
    SwitcherRoad road;
    if (!road.start())
        return std::nullopt;
    std::optional<Clock::time_point> painted;
    road.panel().setOnFramePainted([&] {
        if (!painted)
            painted = Clock::now();
    });
    pellix::testing::XTestKeyboard keyboard;
    MapWatcher watcher;
    auto ended = [&] { return road.isIdle() && !watcher.isMapped(); };

    Figures figures;
    // The first run warms the icon cache and Qt's caches; it is not counted.
    for (int run = 0; run <= runs; ++run) {
        watcher.reset();
        painted.reset();
        keyboard.press(superL);
        keyboard.roundTrip();
        const auto sent = Clock::now();
        keyboard.type(tab);
        if (!processEventsUntil([&] { return painted && watcher.mapped(); }))
            return std::nullopt;
        const auto mapped = *watcher.mapped();
        const auto paintedAt = *painted;
        keyboard.type(escape);
        keyboard.release(superL);
        if (!processEventsUntil(ended))
            return std::nullopt;
        if (run == 0)
            continue;
        figures.mapped.push_back(std::chrono::duration<double, std::milli>(mapped - sent).count());
        figures.painted.push_back(std::chrono::duration<double, std::milli>(paintedAt - sent).count());
    }
    return figures;
}

void printRow(const std::string& label, int runs, const Figures& figures)
{
    std::printf("%-6s %-6d %8.2f / %-15.2f %8.2f / %-15.2f\n", label.c_str(), runs, percentile(figures.mapped, 0.5),
        percentile(figures.mapped, 0.95), percentile(figures.painted, 0.5), percentile(figures.painted, 0.95));
}

// How long the keyboard stays frozen once the switcher is stopped (SIGSTOP), idle and in a
// session: the road runs in a process of its own, and a key its tap holds (Tab with Super
// idle, F5 in a session) is timed from its XTEST send until the focused fixture window has
// it. The only application is that window, so a session's release brings it back to the
// front. Prints the figures, or the reason there are none; asserts nothing.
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

bool stop(pellix::testing::ChildProcess& host)
{
    host.signal(SIGSTOP);
    return pellix::testing::waitUntil([&] {
        const auto stat = platform::readProcessStat(host.pid());
        return stat && stat->stopped;
    });
}

std::optional<double> timeKey(FixtureClient& window, pellix::testing::XTestKeyboard& keyboard, xcb_keysym_t keysym);

// Continues the road and waits until its tap has its grabs again (a Super+Tab opens a
// session, Escape ends it) and has decided every key typed so far (a key typed last
// reaches the window).
bool resume(pellix::testing::ChildProcess& host, FixtureClient& window, pellix::testing::XTestKeyboard& keyboard)
{
    host.signal(SIGCONT);
    const bool listening = pellix::testing::waitUntil(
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
    return listening && timeKey(window, keyboard, f5);
}

// Milliseconds from sending the key until the window has it; none when it never comes.
std::optional<double> timeKey(FixtureClient& window, pellix::testing::XTestKeyboard& keyboard, xcb_keysym_t keysym)
{
    const std::string line = keyLine(window.windows().front(), keyboard, keysym);
    const std::size_t before = countOf(window.lines(), line);
    const auto sent = Clock::now();
    keyboard.press(keysym);
    if (!pellix::testing::waitUntil([&] { return countOf(window.lines(), line) > before; }, std::chrono::seconds(3)))
        return std::nullopt;
    const auto arrived = Clock::now();
    keyboard.release(keysym);
    return std::chrono::duration<double, std::milli>(arrived - sent).count();
}

void report(int runs)
{
    auto window = FixtureClient::start({"--class", "Keys"});
    pellix::testing::XTestKeyboard keyboard;
    if (!window) {
        std::printf("hold after SIGSTOP: no fixture window\n");
        return;
    }
    keyboard.focus(window->windows().front());
    auto host = pellix::testing::ChildProcess::start(PELLIX_SWITCH_ROAD_HOST, {});
    if (!host || !host->waitForLine("ready", std::chrono::seconds(10))) {
        std::printf("hold after SIGSTOP: the switch road did not start\n");
        return;
    }
    std::vector<double> idle, session;
    for (int run = 0; run < runs; ++run) {
        if (!stop(*host))
            break;
        keyboard.press(superL);
        const auto idleHold = timeKey(*window, keyboard, tab);
        keyboard.release(superL);
        if (!idleHold || !resume(*host, *window, keyboard))
            break;
        idle.push_back(*idleHold);

        const std::size_t opened = countOf(host->lines(), "session open");
        keyboard.press(superL);
        keyboard.type(tab);
        if (!host->waitForLineCount("session open", opened + 1) || !stop(*host))
            break;
        const auto sessionHold = timeKey(*window, keyboard, f5);
        keyboard.release(superL);
        if (!sessionHold)
            break;
        session.push_back(*sessionHold);
        // Back, the road learns that Super went up and ends the session.
        const std::size_t closed = countOf(host->lines(), "session closed");
        if (!resume(*host, *window, keyboard) || !host->waitForLineCount("session closed", closed + 1))
            break;
    }
    if (static_cast<int>(idle.size()) < runs || static_cast<int>(session.size()) < runs) {
        std::printf("hold after SIGSTOP: a run did not complete (%zu idle, %zu in a session)\n", idle.size(),
            session.size());
        return;
    }
    std::printf("\n%-26s %-6s %-26s\n", "hold after SIGSTOP", "runs", "median / p95 (ms), goal 300");
    std::printf("%-26s %-6d %8.2f / %-15.2f\n", "idle", runs, percentile(idle, 0.5), percentile(idle, 0.95));
    std::printf("%-26s %-6d %8.2f / %-15.2f\n", "in a session", runs, percentile(session, 0.5),
        percentile(session, 0.95));
}

}  // namespace hold

}  // namespace

int main(int argc, char** argv)
{
    int runs = 50;
    std::vector<int> counts;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--apps") == 0)
            counts.push_back(std::max(1, std::atoi(argv[i + 1])));
    }
    if (counts.empty())
        counts = {10, 40};

    QApplication application(argc, argv);
    std::printf("%-6s %-6s %-26s %-26s\n", "apps", "runs", "mapped median / p95 (ms)", "painted median / p95 (ms)");
    for (int count : counts) {
        const auto figures = measure(count, runs);
        if (!figures) {
            std::fprintf(stderr, "switch_latency_harness: the switch with %d applications did not complete\n", count);
            return 1;
        }
        printRow(std::to_string(count), runs, *figures);
    }
    if (const auto figures = measure(counts.front(), runs, true)) {
        printRow(std::to_string(counts.front()) + "+h", runs, *figures);
    } else {
        std::fprintf(stderr, "switch_latency_harness: the switch with a hostile client beside did not complete\n");
        return 1;
    }
    hold::report(std::min(runs, 20));
    return 0;
}
