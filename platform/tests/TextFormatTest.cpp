/*
 * Runs formatText over a table of formats and compares the filled text.
 */
#include <platform/TextFormat.h>

#include <gtest/gtest.h>

using platform::formatText;

TEST(TextFormat, FillsPlaceholdersInOnePass)
{
    struct Case {
        const char* format;
        QStringList arguments;
        const char* expected;
    };
    // A numbered placeholder does not advance the plain ones, so the last case gives "one" twice.
    // A number beyond the arguments yields empty text, while %0$@ and %x stay as written.
    const Case cases[] = {
        {"%@ %@ is available", {"Pellix", "2.0"}, "Pellix 2.0 is available"},
        {"%2$@ before %1$@", {"a", "b"}, "b before a"},
        {"%@", {"%@%1$@%%"}, "%@%1$@%%"},  // inserted text is never rescanned
        {"100%% sure", {}, "100% sure"},
        {"missing: %@.", {}, "missing: ."},
        {"%5$@|%0$@|%x", {"a"}, "|%0$@|%x"},
        {"trailing %", {}, "trailing %"},
        {"%1$@ and %@", {"one", "two"}, "one and one"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatText(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.expected)) << c.format;
    }
}
