// What the key tap makes of the guard's questions, pongs and silences, in virtual time.
#include "keys/KeyboardWatch.h"

#include <gtest/gtest.h>

namespace {

using platform::x11::KeyboardWatch;
using Step = KeyboardWatch::Step;
using namespace std::chrono_literals;

// Times are offsets from this fixed point and are passed in by hand, so no test sleeps or depends
// on the real clock.
const KeyboardWatch::Clock::time_point start{};
// Answers the question whether the guard is stopped, which step asks before it chooses between a
// ping and a replacement.
const auto running = [] { return false; };
const auto stopped = [] { return true; };

TEST(KeyboardWatchTest, AKeyAskedAboutOrPassedByALaterQuestionIsNoLongerOwed)
{
    struct Case {
        const char* name;
        std::uint32_t expected, asked;
        bool owed;
    };
    // Server time is 32 bits wide and wraps. From 0xfffffff0 to 0x10 is 0x20 forward, so the
    // question counts as later although its number is smaller.
    const Case cases[] = {
        {"the same key", 1000, 1000, false},
        {"a later key: this one slipped by", 1000, 1005, false},
        {"an earlier key", 1000, 995, true},
        {"across the wrap of server time", 0xfffffff0u, 0x10u, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        KeyboardWatch watch;
        watch.expect(test.expected, start);
        watch.asked(test.asked);
        EXPECT_EQ(watch.deadline().has_value(), test.owed);
    }
}

TEST(KeyboardWatchTest, AGuardSilentTooLongIsReplacedWhenStoppedAndPingedWhenRunning)
{
    KeyboardWatch watch;
    EXPECT_FALSE(watch.deadline());
    EXPECT_EQ(watch.step(start + 1h, stopped), Step::wait) << "nothing owed, nothing done";

    watch.expect(1, start);
    ASSERT_EQ(watch.deadline(), start + KeyboardWatch::unaskedKeyTimeout);
    EXPECT_EQ(watch.step(start + KeyboardWatch::unaskedKeyTimeout - 1ms, stopped), Step::wait);
    // The deadline itself already counts as too late; one millisecond earlier does not.
    EXPECT_EQ(watch.step(start + KeyboardWatch::unaskedKeyTimeout, stopped), Step::replace);

    const auto pinged = start + KeyboardWatch::unaskedKeyTimeout;
    // The key is still owed after the answer to replace, so the same moment with a running guard
    // gives a ping. The ping then starts a shorter question of its own: the deadline is now the
    // one for the pong.
    EXPECT_EQ(watch.step(pinged, running), Step::ping);
    EXPECT_EQ(watch.deadline(), pinged + KeyboardWatch::pongTimeout);
    EXPECT_EQ(watch.step(pinged + KeyboardWatch::pongTimeout - 1ms, running), Step::wait);
    EXPECT_EQ(watch.step(pinged + KeyboardWatch::pongTimeout, running), Step::replace);
}

TEST(KeyboardWatchTest, APongSettlesWhatWasOwedBeforeThePingOnly)
{
    KeyboardWatch watch;
    watch.sentVerdict(start);
    const auto pinged = start + KeyboardWatch::unaskedKeyTimeout;
    ASSERT_EQ(watch.step(pinged, running), Step::ping);
    // A key seen while the ping is out is still owed afterwards.
    watch.expect(7, pinged + 10ms);
    watch.ponged();
    // The pong clears the verdict from before the ping, while key 7 keeps its own full timeout,
    // counted from when it was seen and not from the pong.
    EXPECT_EQ(watch.deadline(), pinged + 10ms + KeyboardWatch::unaskedKeyTimeout);

    // A verdict the guard was sent is settled by its next question.
    KeyboardWatch answered;
    answered.sentVerdict(start);
    answered.asked(0);
    EXPECT_FALSE(answered.deadline());
}

}  // namespace
