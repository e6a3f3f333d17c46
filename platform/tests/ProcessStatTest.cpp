/*
 * Feeds made-up /proc stat lines to the parser, then reads the entry of the running process.
 */
#include <platform/ProcessStat.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(ProcessStatTest, ParsesAfterTheLastParenthesis)
{
    // The state is field 3 and the start time field 22, so eighteen values stand between them.
    const std::string tail = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 4242 1 2";
    struct Case {
        std::string text;
        std::optional<unsigned long long> startTime;
        bool exited;
        bool stopped = false;
        pid_t parent = 0;
    };
    // A program name may itself contain parentheses, so the fields are counted from the last one.
    // In the stopped case, substr(2) drops the first " 0" and 77 takes its place as the parent.
    const std::vector<Case> cases = {
        {"12 (plain) S" + tail, 4242, false},
        {"12 (a) b) (c) R" + tail, 4242, false},
        {"12 (zombie) Z" + tail, 4242, true},
        {"12 (stopped) T 77" + tail.substr(2), 4242, false, true, 77},
        {"12 (traced) t" + tail, 4242, false, true},
        {"12 (short) S 1 2 3", std::nullopt, false},
        {"12 no parenthesis S" + tail, std::nullopt, false},
        {"12 (bad) S 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 42x", std::nullopt, false},
    };
    for (const auto& c : cases) {
        const auto stat = platform::parseProcessStat(c.text);
        // Stops before a missing expected value could be dereferenced.
        ASSERT_EQ(stat.has_value(), c.startTime.has_value()) << c.text;
        if (stat) {
            EXPECT_EQ(stat->startTime, *c.startTime) << c.text;
            EXPECT_EQ(stat->exited, c.exited) << c.text;
            EXPECT_EQ(stat->stopped, c.stopped) << c.text;
            EXPECT_EQ(stat->parent, c.parent) << c.text;
        }
    }
}

TEST(ProcessStatTest, ReadsLiveProcessesOnly)
{
    EXPECT_TRUE(platform::readProcessStat(getpid()));
    EXPECT_FALSE(platform::readProcessStat(0));
    EXPECT_FALSE(platform::readProcessStat(-1));
}

}  // namespace
