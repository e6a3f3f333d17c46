/*
 * Checks how a key code turns into a shortcut under a given layout: one upper-case letter or
 * digit, or no value at all. Simulated US and German layouts supply the characters, so the results
 * do not depend on the machine's own keyboard. Table cases pin single-key answers, a hand-built
 * layout probes upper-casing, and the last test holds the batch call to the single-key one.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "ZintorCore/KeyboardLayout.h"
#include "platform/simulated/SimulatedKeyboardLayout.h"

using platform::SimulatedKeyboardLayout;
using ZintorCore::KeyboardLayout;

namespace {

struct KeyCase {
    const char* what;
    std::uint16_t code;
    std::optional<std::string> us;
    std::optional<std::string> german;
    friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }
};

class ShortcutTest : public testing::TestWithParam<KeyCase> {};

TEST_P(ShortcutTest, OneUpperCaseLetterOrDigit)
{
    SimulatedKeyboardLayout us = SimulatedKeyboardLayout::us();
    SimulatedKeyboardLayout german = SimulatedKeyboardLayout::german();
    EXPECT_EQ(KeyboardLayout::shortcut(us, GetParam().code), GetParam().us) << GetParam().what;
    EXPECT_EQ(KeyboardLayout::shortcut(german, GetParam().code), GetParam().german) << GetParam().what;
}

// A shortcut follows the character on the key, not its position: code 6 gives Z on the US layout
// and Y on the German one.
INSTANTIATE_TEST_SUITE_P(Keys, ShortcutTest,
                         testing::Values(KeyCase{"A", 0, "A", "A"}, KeyCase{"Z position", 6, "Z", "Y"},
                                         KeyCase{"1", 18, "1", "1"}, KeyCase{"Space", 49, std::nullopt, std::nullopt},
                                         KeyCase{"Return", 36, std::nullopt, std::nullopt},
                                         KeyCase{"Tab", 48, std::nullopt, std::nullopt},
                                         KeyCase{"semicolon / umlaut", 41, std::nullopt, std::nullopt},
                                         KeyCase{"minus / sharp s", 27, std::nullopt, std::nullopt},
                                         KeyCase{"grave / dead circumflex", 50, std::nullopt, std::nullopt},
                                         KeyCase{"key without a position", 200, std::nullopt, std::nullopt}));

TEST(KeyboardLayoutTest, UpperCasesLikeTheRestOfTheSwitcher)
{
    // A Turkish keyboard's dotless i upper-cases to I; ß to SS, which is no single character.
    SimulatedKeyboardLayout layout({{34, "\u0131"}, {27, "\u00df"}, {14, "\u00e9"}});
    EXPECT_EQ(KeyboardLayout::shortcut(layout, 34), "I");
    EXPECT_EQ(KeyboardLayout::shortcut(layout, 27), std::nullopt);
    // é has a one-character upper case, É, yet gets no shortcut, so being a single character is
    // not enough.
    EXPECT_EQ(KeyboardLayout::shortcut(layout, 14), std::nullopt);
}

TEST(KeyboardLayoutTest, BatchGivesTheSingleKeyAnswers)
{
    // Holds codes 0 to 50, so a code is also its own index in the batch result.
    std::vector<std::uint16_t> codes(51);
    std::iota(codes.begin(), codes.end(), 0);
    for (SimulatedKeyboardLayout layout : {SimulatedKeyboardLayout::us(), SimulatedKeyboardLayout::german()}) {
        const auto batch = KeyboardLayout::shortcuts(layout, codes);
        // Fatal, since a shorter batch would make the indexing below read past its end.
        ASSERT_EQ(batch.size(), codes.size());
        for (std::uint16_t code : codes)
            EXPECT_EQ(batch[code], KeyboardLayout::shortcut(layout, code)) << code;
    }
}

}  // namespace
