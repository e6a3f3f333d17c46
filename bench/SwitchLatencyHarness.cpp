// How long Command-Tab takes to show the switcher: on the test desktop, with N fixture
// applications running, Super+Tab is sent through XTEST and the harness times the panel
// window's map (seen by a client of its own, as the X server reports it) and the end of
// the panel's first paint. Escape ends each run. Prints median and 95th percentile; the
// last row ("N+h") repeats the first count with hostile clients beside.
//   switch_latency_harness [--runs R] [--apps N]...   (default: 50 runs, N = 10 and 40)
#include "road/SwitcherRoad.h"

#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <XTestKeyboard.h>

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
    return 0;
}
