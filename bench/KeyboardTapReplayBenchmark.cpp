// The extra delay the keyboard tap adds to a key it passes on during a switch session: a key
// sent through XTEST until a focused window receives it, with and without the tap holding
// the keyboard. Runs on the test desktop.
#include <Zintor/KeyboardTap.h>

#include <platform/KeySource.h>
#include <platform/x11/X11KeyboardLayout.h>

#include <XTestKeyboard.h>

#include <xcb/xcb.h>

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, f5 = 0xffc2;

// A focused window on its own connection that counts the key presses it receives.
class Receiver {
public:
    // The X connection belongs to this object alone: the reader thread waits on it, and the
    // destructor closes it.
    Receiver() : connection_(xcb_connect(nullptr, nullptr))
    {
        window_ = xcb_generate_id(connection_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        // The focus-change mask matters as much as the key mask: focus() waits for the FocusIn
        // event that read() records.
        const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        // Started last, in the body rather than the initialiser list: reader_ is declared before
        // mutex_, changed_ and the counters, so a thread started in its initialiser could use them
        // before they exist.
        reader_ = std::thread([this] { read(); });
    }
    ~Receiver()
    {
        xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
        // Wakes the reader out of its wait: the connection reads as broken.
        shutdown(xcb_get_file_descriptor(connection_), SHUT_RDWR);
        // The join has to come before xcb_disconnect, which frees the connection that read() is
        // still using until its loop ends.
        reader_.join();
        xcb_disconnect(connection_);
    }

    // Focuses the window and waits until it has the focus.
    bool focus(xcb_connection_t* other)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        std::unique_lock lock(mutex_);
        // The request is sent again on every pass, because the server refuses focus for a window
        // that is not viewable yet, and nothing orders the mapping on this connection against a
        // request made on the other one. Each wait lasts at most 50 ms and never runs past the
        // five-second deadline; a wake-up for some other event just leads to another try.
        while (!focused_) {
            xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
            xcb_flush(other);
            if (changed_.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(50))) ==
                    std::cv_status::timeout &&
                Clock::now() >= deadline)
                return false;
        }
        return true;
    }
    int presses() const
    {
        std::lock_guard lock(mutex_);
        return presses_;
    }
    // The time the press with this number arrived; none within the deadline.
    std::optional<Clock::time_point> waitForPress(int number)
    {
        std::unique_lock lock(mutex_);
        // The count is tested before the first wait, so a press that arrived before this call is
        // returned at once.
        if (!changed_.wait_for(lock, std::chrono::seconds(2), [&] { return presses_ >= number; }))
            return std::nullopt;
        // This is the time of the latest press, which is the one asked for as long as the caller
        // sends one key at a time.
        return arrived_;
    }

private:
    void read()
    {
        // The wait returns null once the connection is broken, which is how the destructor's
        // shutdown ends this loop.
        while (xcb_generic_event_t* event = xcb_wait_for_event(connection_)) {
            // The top bit marks events sent by another client through SendEvent; masking it off
            // leaves the plain event type.
            const std::uint8_t type = event->response_type & 0x7f;
            // The time is taken before the lock, so waiting for the mutex does not count as key
            // delay.
            const auto now = Clock::now();
            std::free(event);
            std::lock_guard lock(mutex_);
            if (type == XCB_KEY_PRESS) {
                ++presses_;
                arrived_ = now;
            } else if (type == XCB_FOCUS_IN) {
                focused_ = true;
            }
            changed_.notify_all();
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_ = 0;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int presses_ = 0;
    bool focused_ = false;
    Clock::time_point arrived_;
};

void reportPercentiles(benchmark::State& state, std::vector<double> micros)
{
    // Guards the indexing below: with no samples, size() - 1 would wrap around.
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // With the 50 samples of a full run, the median is index 25 and the 95th percentile is index
    // 50 * 95 / 100 = 47 of the sorted times.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[std::min(micros.size() - 1, micros.size() * 95 / 100)];
}

// Sends F5 (a key with no shortcut) and measures until the focused window has it.
void measurePasses(benchmark::State& state, pellix::testing::XTestKeyboard& typist, Receiver& receiver)
{
    std::vector<double> micros;
    for (auto _ : state) {
        // Read before the key is sent; read afterwards, it could already include this press, and
        // the wait would be for one that never comes.
        const int expected = receiver.presses() + 1;
        const auto sent = Clock::now();
        typist.press(f5);
        const std::optional<Clock::time_point> arrived = receiver.waitForPress(expected);
        // Released before the result is checked, so F5 is not left held when the press was lost.
        // The arrival time is already fixed, so the release stays out of the measurement.
        typist.release(f5);
        if (!arrived) {
            state.SkipWithError("the window never received the key");
            return;
        }
        const double elapsed = std::chrono::duration<double>(*arrived - sent).count();
        // The benchmark expects seconds here; the percentiles are kept in microseconds, so 0.00025
        // s is stored as 250.
        state.SetIterationTime(elapsed);
        micros.push_back(elapsed * 1e6);
    }
    reportPercentiles(state, std::move(micros));
}

void BM_KeyToWindowWithoutTap(benchmark::State& state)
{
    pellix::testing::XTestKeyboard typist;
    Receiver receiver;
    if (!receiver.focus(typist.connection())) {
        state.SkipWithError("no focus");
        return;
    }
    measurePasses(state, typist, receiver);
}

void BM_KeyReplayedDuringSession(benchmark::State& state)
{
    pellix::testing::XTestKeyboard typist;
    Receiver receiver;
    if (!receiver.focus(typist.connection())) {
        state.SkipWithError("no focus");
        return;
    }
    platform::X11KeyboardLayout layout(typist.connection());
    // The queue and its mutex are declared before the tap, whose callback refers to them, so they
    // outlive it.
    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;
    Zintor::KeyboardTap tap(platform::makeKeyEventThread(PELLIX_KEY_GUARD), layout, [&](std::function<void()> task) {
        std::lock_guard lock(queueMutex);
        queue.push_back(std::move(task));
    });
    bool open = false;
    // The session counts as open after a Tab action and as closed after an action of another kind;
    // isSessionOpen reports the same variable back to the tap.
    tap.onInput = [&](const Zintor::KeyboardTap::Action& action) {
        open = std::holds_alternative<ZintorCore::KeyboardGesture::Tab>(action);
        return true;
    };
    tap.isSessionOpen = [&] { return open; };
    if (!tap.start()) {
        state.SkipWithError("no tap");
        return;
    }
    // Open a session and let the main thread confirm it.
    typist.press(superL);
    // Tab is tapped while Super stays down. Super is released after the measurement, so every F5
    // is typed with it held.
    typist.press(tab);
    typist.release(tab);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Being open is not enough: the loop also waits until the tap has no input pending, so the
    // first measured key does not meet leftovers of the opening.
    while (!(open && tap.pendingInputCount() == 0) && Clock::now() < deadline) {
        std::deque<std::function<void()>> tasks;
        {
            std::lock_guard lock(queueMutex);
            // The tasks are swapped out under the lock and run without it, so a task that posts
            // another one does not block on queueMutex.
            tasks.swap(queue);
        }
        for (auto& task : tasks)
            task();
        std::this_thread::yield();
    }
    // The loop may also have ended at its deadline, so the tap's own flag decides whether there is
    // a session to measure.
    if (!tap.sessionFlag()) {
        state.SkipWithError("no session");
        return;
    }
    measurePasses(state, typist, receiver);
    typist.release(superL);
}

// Manual time makes the reported figure the send-to-arrival interval passed to SetIterationTime,
// and the fixed 50 iterations set the number of samples behind the percentiles.
BENCHMARK(BM_KeyToWindowWithoutTap)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyReplayedDuringSession)->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
