/*
 * Keeps a table of the root's child windows up to date from X events and notes when they were
 * mapped and drawn in. The constructor fills the table and then starts the reader thread, which
 * does the updating from there on. Queries and beginRound work on the same table from the caller's
 * thread, so both sides take the mutex. A caller begins a round, causes something on the desktop
 * and then asks for copies of the entries until the times it waits for appear. The destructor
 * breaks the connection to end the reader.
 */
#include "DamageWatcher.h"

#include <xcb/damage.h>

#include <cstdlib>
#include <memory>

#include <sys/socket.h>

namespace pellix::bench {
namespace {

// Replies from xcb are malloc'd blocks that the caller owns, so they are released with free.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* value)
{
    return Reply<T>(value, &std::free);
}

}  // namespace

// The order matters: creation events are selected before the tree is asked for, so a window made
// in between is not missed. The table is filled without the mutex, which holds because the reader
// starts last.
DamageWatcher::DamageWatcher() : connection_(xcb_connect(nullptr, nullptr))
{
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // This block belongs to the connection's cache and must not be freed, unlike the replies
    // below. If the extension is missing or its version query fails, damageEvent_ stays 0 and no
    // window is armed.
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage && damage->present) {
        // The extension answers nothing before its version is asked.
        if (reply(xcb_damage_query_version_reply(
                connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
                nullptr)))
            damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    }
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // Children made from here on are armed by the reader as their creation is reported.
    if (auto tree = reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr))) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            Window known;
            known.id = children[i];
            auto attributes = reply(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr));
            auto geometry =
                reply(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, children[i]), nullptr));
            // A window can be destroyed between the tree's reply and these queries; its replies
            // are then null and it is left out.
            if (!attributes || !geometry)
                continue;
            known.overrideRedirect = attributes->override_redirect;
            known.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            known.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            windows_[known.id] = known;
            arm(known.id);
        }
    }
    // Sends the damage requests still waiting in the output buffer, since no reply is awaited
    // after them.
    xcb_flush(connection_);
    reader_ = std::thread([this] { read(); });
}

DamageWatcher::~DamageWatcher()
{
    // Wakes the reader out of its wait: the connection reads as broken.
    shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
    // The reader still uses the connection and the table, so it has to finish before the
    // connection is freed.
    reader_.join();
    xcb_disconnect(connection_);
}

void DamageWatcher::arm(xcb_window_t window)
{
    if (damageEvent_ == 0)
        return;
    // At the raw level the server reports each drawing as it happens, with no need to subtract the
    // damage seen so far. The id is not kept, because the damage object goes away with its window
    // or the connection.
    xcb_damage_create(connection_, xcb_generate_id(connection_), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
}

void DamageWatcher::beginRound()
{
    std::lock_guard lock(mutex_);
    // The id, geometry and mapped flag stay. A window already on screen thus has mapped true but
    // no mappedAt, and largestPopup passes over it until it is mapped again.
    for (auto& [id, window] : windows_) {
        window.mappedAt.reset();
        window.firstDamage.reset();
        window.lastDamage.reset();
        window.damaged = QRegion();
        window.drawings = 0;
        window.wholeWindowDrawings = 0;
        window.drawing = QRegion();
    }
}

std::optional<DamageWatcher::Window> DamageWatcher::largestPopup() const
{
    std::lock_guard lock(mutex_);
    const Window* largest = nullptr;
    for (const auto& [id, window] : windows_) {
        if (window.overrideRedirect && window.mappedAt &&
            (!largest || areaOf(window.geometry) > areaOf(largest->geometry)))
            largest = &window;
    }
    // Returns a copy made under the lock, since the reader may change or erase the entry as soon
    // as the lock is released.
    return largest ? std::optional(*largest) : std::nullopt;
}

std::optional<DamageWatcher::Window> DamageWatcher::window(xcb_window_t id) const
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(id);
    return found == windows_.end() ? std::nullopt : std::optional(found->second);
}

bool DamageWatcher::isMapped(xcb_window_t id) const
{
    std::lock_guard lock(mutex_);
    const auto found = windows_.find(id);
    return found != windows_.end() && found->second.mapped;
}

void DamageWatcher::read()
{
    // The wait returns null once the connection is broken, which is how the destructor ends this
    // loop.
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
        // Taken before the lock, so that a caller holding the mutex does not push the time back.
        const auto now = Clock::now();
        // Drops the top bit, which marks events sent by another client, so that these match their
        // type as well.
        const std::uint8_t type = event->response_type & 0x7f;
        std::lock_guard lock(mutex_);
        // Errors arrive here with type 0. Without the test for 0, they would be read as damage
        // when the extension is missing.
        if (damageEvent_ != 0 && type == damageEvent_) {
            const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            if (auto found = windows_.find(damage->drawable); found != windows_.end()) {
                Window& window = found->second;
                if (!window.firstDamage)
                    window.firstDamage = now;
                window.lastDamage = now;
                const QRect area(damage->area.x, damage->area.y, damage->area.width, damage->area.height);
                window.damaged += area;
                // The rectangles of one drawing come together, all but the last marked "more".
                window.drawing += area;
                // Three rectangles with levels 0x80, 0x80 and 0 count as one drawing, closed by
                // the third.
                if (!(damage->level & 0x80)) {
                    ++window.drawings;
                    // Damage is relative to the window, so the window's own area starts at 0,0.
                    // The bounding box is compared: in a 200x100 window, a left and a right half
                    // of 100x100 each make one whole-window drawing.
                    if (window.drawing.boundingRect().contains(QRect(QPoint(0, 0), window.geometry.size())))
                        ++window.wholeWindowDrawings;
                    window.drawing = QRegion();
                }
            }
        } else if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            Window& window = windows_[created->window];
            window.id = created->window;
            window.overrideRedirect = created->override_redirect;
            window.geometry = QRect(created->x, created->y, created->width, created->height);
            arm(created->window);
            // The request has to leave before the loop waits again, as the window may be mapped
            // and drawn in right after its creation.
            xcb_flush(connection_);
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (auto found = windows_.find(configured->window); found != windows_.end()) {
                found->second.geometry = QRect(configured->x, configured->y, configured->width, configured->height);
                found->second.overrideRedirect = configured->override_redirect;
            }
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (auto found = windows_.find(map->window); found != windows_.end()) {
                found->second.mapped = true;
                // Keeps the first map of the round, even if the window is hidden and shown again.
                if (!found->second.mappedAt)
                    found->second.mappedAt = now;
            }
        } else if (type == XCB_UNMAP_NOTIFY) {
            const auto* unmap = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            if (auto found = windows_.find(unmap->window); found != windows_.end())
                found->second.mapped = false;
        } else if (type == XCB_DESTROY_NOTIFY) {
            windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
        }
        std::free(event);
    }
}

long long areaOf(const QRegion& region)
{
    long long area = 0;
    // The rectangles of a region do not overlap, so no pixel counts twice: two 10x10 squares
    // shifted by 5 give 150, not 200. An empty region gives 0.
    for (const QRect& rect : region)
        area += static_cast<long long>(rect.width()) * rect.height();
    return area;
}

}  // namespace pellix::bench
