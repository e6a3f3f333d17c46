/*
 * Checks how an entry derives its shortcut from its name: the first usable letter or digit,
 * reduced to a Latin capital, or an empty string when the name has none. The cases cover accents,
 * other scripts, punctuation and symbols; a separate test changes ICU's default locale for the
 * whole process and puts it back.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "ZintorCore/AppEntry.h"

using ZintorCore::AppEntry;

namespace {

struct ShortcutCase {
    const char* name;
    const char* shortcut;
    // GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes
    // of the struct.
    friend void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.name; }
};

class ShortcutTest : public testing::TestWithParam<ShortcutCase> {};

TEST_P(ShortcutTest, DerivedFromTheNameOnce)
{
    const AppEntry entry(7, GetParam().name);
    EXPECT_EQ(entry.shortcut(), GetParam().shortcut);
    EXPECT_EQ(entry.name(), GetParam().name);
}

// Leading punctuation is skipped, so "(Beta) Tool" gives B, while a plain leading digit is kept,
// so "3D Viewer" gives 3.
INSTANTIATE_TEST_SUITE_P(Names, ShortcutTest,
                         testing::Values(ShortcutCase{"Studio", "S"}, ShortcutCase{"studio", "S"},
                                         ShortcutCase{"\u00c9clair", "E"},  // Éclair, precomposed
                                         ShortcutCase{"E\u0301clair", "E"},  // Éclair, decomposed
                                         ShortcutCase{"3D Viewer", "3"}, ShortcutCase{"(Beta) Tool", "B"},
                                         ShortcutCase{"\u2605\u2606", ""},  // ★☆
                                         ShortcutCase{"", ""}, ShortcutCase{"\u5fae\u4fe1", "W"},  // 微信
                                         ShortcutCase{"\u7f51\u6613\u4e91\u97f3\u4e50", "W"},  // 网易云音乐
                                         ShortcutCase{"\u041c\u043e\u0441\u043a\u0432\u0430", "M"},  // Москва
                                         ShortcutCase{"\u00dcbersicht", "U"},  // Übersicht
                                         ShortcutCase{"1\ufe0f\u20e3 Keycaps", "K"},  // a keycap emoji is no digit
                                         ShortcutCase{"\u00bfQu\u00e9?", "Q"}  // ¿Qué?
                                         ));

TEST(AppEntryTest, UpperCasesByTheRootLocaleNotTheUsers)
{
    const icu::Locale saved = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    // Turkish rules upper-case i to a dotted capital, so a shortcut made with the default locale
    // would not be a plain I.
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(AppEntry(1, "iTerm").shortcut(), "I");
    EXPECT_EQ(AppEntry(2, "\u0131\u015f").shortcut(), "I");  // ış: dotless i still upper-cases to I
    icu::Locale::setDefault(saved, status);
}

TEST(AppEntryTest, EqualWhenAllFieldsAreEqual)
{
    EXPECT_EQ(AppEntry(1, "Studio"), AppEntry(1, "Studio"));
    EXPECT_NE(AppEntry(1, "Studio"), AppEntry(2, "Studio"));
    // Both names give the shortcut S, so it is the name that tells these entries apart.
    EXPECT_NE(AppEntry(1, "Studio"), AppEntry(1, "studio"));
}

}  // namespace
