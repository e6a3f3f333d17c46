#pragma once

#include <QRect>
#include <QRegion>

#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace pellix::bench {

using Clock = std::chrono::steady_clock;

// Watches the desktop from an X connection of its own, as an outside observer sees it: when
// top-level windows are mapped and when the server reports drawing in them (the Damage
// extension). Damage is armed on every child of the root as soon as it exists, before it is
// ever mapped, so the first report is the first real drawing and not the whole window the
// server reports for a window watched after its map. Times are taken on a reader thread
// when each event arrives.
class DamageWatcher {
public:
    // What one top-level window did since the round began.
    struct Window {
        xcb_window_t id = 0;
        bool overrideRedirect = false;
        bool mapped = false;
        QRect geometry;
        std::optional<Clock::time_point> mappedAt;
        std::optional<Clock::time_point> firstDamage;
        std::optional<Clock::time_point> lastDamage;
        QRegion damaged;
        // Drawings the server reported (one report may come as several rectangles), and
        // how many of them covered the whole window.
        int drawings = 0;
        int wholeWindowDrawings = 0;
        QRegion drawing;
    };

    DamageWatcher();
    ~DamageWatcher();
    DamageWatcher(const DamageWatcher&) = delete;
    DamageWatcher& operator=(const DamageWatcher&) = delete;

    // False when the server has no Damage extension.
    bool isAvailable() const { return damageEvent_ != 0; }

    // Forgets the maps and damage seen so far; what the windows are stays known.
    void beginRound();
    // The largest override-redirect window mapped since the round began (a switcher's popup;
    // a window manager may map small ones beside it, such as focus indicators).
    std::optional<Window> largestPopup() const;
    std::optional<Window> window(xcb_window_t id) const;
    // Whether the window is mapped now.
    bool isMapped(xcb_window_t id) const;

private:
    void arm(xcb_window_t window);
    void read();

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::uint8_t damageEvent_ = 0;
    mutable std::mutex mutex_;
    std::map<xcb_window_t, Window> windows_;
    std::thread reader_;
};

// Area in pixels of a region.
long long areaOf(const QRegion& region);

}  // namespace pellix::bench
