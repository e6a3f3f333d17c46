/*
 * Tests how release notes in Markdown become styled text. The first layer compares the list of
 * spans, each a run of characters with one style, against expected lists built by the small style
 * helpers. A separate test covers notes beyond the length limit. The last two inspect the finished
 * QTextDocument, where fonts and link addresses are read back from character positions.
 */
#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <memory>

namespace OrvelAppUpdater {

// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of the
// span type. Without it a failed comparison would print raw bytes.
void PrintTo(const OrvelReleaseNotesSpan& span, std::ostream* out)
{
    *out << '"' << span.text.toStdString() << '"';
    // Breaks between blocks carry no style, so there is nothing more to print and nothing to
    // dereference.
    if (!span.style) {
        *out << " (no attributes)";
        return;
    }
    const OrvelReleaseNotesStyle& s = *span.style;
    *out << (s.font == OrvelReleaseNotesStyle::Font::monospaced ? " mono " : " system ") << s.pixelSize
         << (s.bold ? " bold" : "") << (s.italic ? " italic" : "") << (s.strikeThrough ? " struck" : "")
         << (s.link.isEmpty() ? "" : " link ") << s.link.toStdString();
}

}  // namespace OrvelAppUpdater

using namespace OrvelAppUpdater;
using Style = OrvelReleaseNotesStyle;
using Span = OrvelReleaseNotesSpan;
using Spans = std::vector<Span>;

namespace {

Style body()
{
    return {};
}

// The expected sizes fall by two per level, from 21 for the first to 11 for the sixth.
Style header(int pixelSize)
{
    Style style;
    style.bold = true;
    style.pixelSize = pixelSize;
    return style;
}

// Code has its own size and is not bold, even inside a header.
Style monospaced()
{
    Style style;
    style.font = Style::Font::monospaced;
    style.pixelSize = 12;
    return style;
}

// This helper and the next three take the style by value and return the changed copy, so they
// nest: bold(italic(body())) has both traits and leaves body() untouched.
Style bold(Style style)
{
    style.bold = true;
    return style;
}

Style italic(Style style)
{
    style.italic = true;
    return style;
}

Style struck(Style style)
{
    style.strikeThrough = true;
    return style;
}

Style linked(Style style, const QString& link)
{
    style.link = link;
    return style;
}

Span text(const QString& characters, const Style& style = body())
{
    return {characters, style};
}

// Separates blocks. A break inside a paragraph or code block is instead part of the styled text,
// as in "code\n".
const Span lineBreak{QStringLiteral("\n"), std::nullopt};

struct SpanCase {
    const char* name;
    const char* markdown;
    Spans spans;
};

class ReleaseNotesSpans : public testing::TestWithParam<SpanCase> {};

TEST_P(ReleaseNotesSpans, RenderAsWritten)
{
    const Spans spans = orvelReleaseNotesSpans(QString::fromUtf8(GetParam().markdown));
    // Must stop the test on a mismatch, since the loop indexes both lists by the same counter.
    ASSERT_EQ(spans.size(), GetParam().spans.size()) << testing::PrintToString(spans);
    for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_EQ(spans[i], GetParam().spans[i]) << "span " << i << ": " << testing::PrintToString(spans[i]);
    }
}

const QString web = QStringLiteral("https://pellix.example/notes");

// The lambda turns each case name into part of the test name, so names must be unique and free of
// spaces. Some results are easy to misjudge: seven number signs are plain text, a second paragraph
// in a list item repeats the marker, a bullet nested in item 2 shows "2.", and a list inside a
// quote shows only the bar. A soft break becomes a space, a hard break a newline within the same
// span.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseNotesSpans,
    testing::Values(
        SpanCase{"Empty", "", {}},
        SpanCase{"HeaderThenParagraph", "# T\n\nPara", {text("T", header(21)), lineBreak, text("Para")}},
        SpanCase{"SixHeaderLevels",
                 "# a\n## b\n### c\n#### d\n##### e\n###### f\n####### g",
                 {text("a", header(21)), lineBreak, text("b", header(19)), lineBreak, text("c", header(17)), lineBreak,
                  text("d", header(15)), lineBreak, text("e", header(13)), lineBreak, text("f", header(11)), lineBreak,
                  text("####### g")}},
        SpanCase{"OrderedList", "1. a\n2. b\n3. c", {text("1. a"), lineBreak, text("2. b"), lineBreak, text("3. c")}},
        SpanCase{"OrderedListFromItsStartNumber", "7. a\n8. b", {text("7. a"), lineBreak, text("8. b")}},
        SpanCase{"BulletList", "- a\n* b", {text("\u2022 a"), lineBreak, text("\u2022 b")}},
        SpanCase{"BoldWordInALine", "a **b** c", {text("a "), text("b", bold(body())), text(" c")}},
        SpanCase{"CodeInAHeader", "# T `c`", {text("T ", header(21)), text("c", monospaced())}},
        SpanCase{"StrongInsideEmphasis", "*a **b***", {text("a ", italic(body())), text("b", bold(italic(body())))}},
        SpanCase{"LinkOpeningAListItem",
                 "- [x](https://pellix.example/notes) y",
                 {text("\u2022 x", linked(body(), web)), text(" y")}},
        SpanCase{"TwoParagraphs", "p1\n\np2", {text("p1"), lineBreak, text("p2")}},
        SpanCase{"QuoteHoldingAnOrderedList", "> 1. a\n> 2. b", {text("\u2502 a"), lineBreak, text("\u2502 b")}},
        SpanCase{"NestedBulletList", "- a\n  - b", {text("\u2022 a"), lineBreak, text("\u2022 b")}},
        SpanCase{"BulletListInsideAnOrderedList",
                 "1. a\n2. b\n   - c",
                 {text("1. a"), lineBreak, text("2. b"), lineBreak, text("2. c")}},
        SpanCase{"OrderedListInsideABulletList", "- a\n  1. b", {text("\u2022 a"), lineBreak, text("1. b")}},
        SpanCase{"LooseItemMarksBothParagraphs", "- a\n\n  b", {text("\u2022 a"), lineBreak, text("\u2022 b")}},
        SpanCase{"HeaderInsideAnItem", "- # H", {text("\u2022 H", header(21))}},
        SpanCase{"QuotedCodeBlock", "> ```\n> c\n> ```", {text("\u2502 c\n", monospaced())}},
        SpanCase{"CodeBlockKeepsItsTrailingNewline",
                 "    code\n\nafter",
                 {text("code\n", monospaced()), lineBreak, text("after")}},
        SpanCase{"SoftAndHardBreaks", "a\nb  \nc\\\nd", {text("a b\nc\nd")}},
        SpanCase{"NothingForBreaksEmptyItemsAndEmptyCode",
                 "a\n\n---\n\n-\n\n```\n```\n\nb",
                 {text("a"), lineBreak, text("b")}},
        SpanCase{"FileLinkIsPlainText", "[x](file:///etc/passwd)", {text("x")}},
        SpanCase{"OtherSchemesArePlainText",
                 "[a](javascript:alert(1)) [b](mailto:a@b.example) [c](notes.html)",
                 {text("a b c")}},
        SpanCase{"WebLinkOfAnyCase",
                 "<HTTP://Pellix.example>",
                 {text("HTTP://Pellix.example", linked(body(), "HTTP://Pellix.example"))}},
        SpanCase{"RawHtmlIsLiteral", "<b>x</b>", {text("<b>x</b>")}},
        SpanCase{"ImageShowsItsAltText", "![alt](u.png)", {text("alt")}},
        SpanCase{"StrikeThrough", "~~old~~ new", {text("old", struck(body())), text(" new")}},
        SpanCase{"TableAndBareAddressStayText",
                 "| a |\n|---|\n\nsee https://pellix.example",
                 {text("| a | |---|"), lineBreak, text("see https://pellix.example")}}),
    [](const testing::TestParamInfo<SpanCase>& info) { return std::string(info.param.name); });

TEST(ReleaseNotesSpans, NotesPastTheLengthLimitEndAtTheLastWholeLine)
{
    QString items;
    // Runs until the text exceeds twice the limit, so the cut falls well inside it. Padding to
    // five digits keeps the lines equally long.
    for (int i = 0; items.size() <= 2 * maximumReleaseNotesLength; ++i) {
        items += QStringLiteral("- item %1\n").arg(i, 5, 10, QChar(u'0'));
    }
    // Each line has 13 characters, so the division counts the lines that fit whole. With a limit
    // of 40 that would be 3 lines, giving 3 texts and 2 breaks, or 5 spans, the last being item
    // 00002.
    const qsizetype whole = maximumReleaseNotesLength / 13;  // "- item 00000\n"
    const Spans listed = orvelReleaseNotesSpans(items);
    ASSERT_EQ(listed.size(), std::size_t(2 * whole - 1));
    EXPECT_EQ(listed.back().text, QStringLiteral("\u2022 item %1").arg(whole - 1, 5, 10, QChar(u'0')));

    // Without any line break there is no whole line to fall back to, so the text is cut at the
    // limit itself.
    const QString line(2 * maximumReleaseNotesLength, u'a');
    EXPECT_EQ(orvelReleaseNotesSpans(line), (Spans{text(line.left(maximumReleaseNotesLength))}));
    // A character outside the basic plane across the limit is left out whole.
    const QString astral = QString(maximumReleaseNotesLength - 1, u'a') + QStringLiteral("\U0001F600bbb");
    EXPECT_EQ(orvelReleaseNotesSpans(astral), (Spans{text(astral.left(maximumReleaseNotesLength - 1))}));
}

TEST(ReleaseNotesDocument, CarriesFontsAndLinksAndNeverReadsMarkup)
{
    const std::unique_ptr<QTextDocument> document(
        orvelReleaseNotes(QStringLiteral("# T `c`\n\n- [w](https://pellix.example/notes) <b>x</b>")));
    // Positions used below follow from this text: T is 0, c is 2, the line break 3, the bullet 4,
    // w is 6 and the literal tag starts at 8.
    EXPECT_EQ(document->toPlainText(), QStringLiteral("T c\n\u2022 w <b>x</b>"));

    const auto formatAt = [&document](int position) {
        QTextCursor cursor(document.get());
        cursor.setPosition(position + 1);  // the format of the character before the cursor
        return cursor.charFormat();
    };
    const QTextCharFormat title = formatAt(0);
    EXPECT_EQ(title.font().pixelSize(), 21);
    EXPECT_TRUE(title.font().bold());
    EXPECT_EQ(title.font().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    const QTextCharFormat code = formatAt(2);
    EXPECT_EQ(code.font().pixelSize(), 12);
    EXPECT_FALSE(code.font().bold());
    EXPECT_EQ(code.font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // The bullet belongs to the same span as the link that opens the item, so it carries the
    // address too.
    const QTextCharFormat marker = formatAt(4);
    EXPECT_EQ(marker.anchorHref(), QStringLiteral("https://pellix.example/notes"));
    // The tag is shown as typed and has no effect: the format is that of ordinary body text.
    const QTextCharFormat literal = formatAt(8);
    EXPECT_FALSE(literal.isAnchor());
    EXPECT_FALSE(literal.font().bold());
    EXPECT_EQ(literal.font().pixelSize(), 13);
    // The header and the list item are one block each, with no empty block between or after them.
    EXPECT_EQ(document->blockCount(), 2);
}

TEST(ReleaseNotesDocument, EachLinkKeepsItsOwnAddress)
{
    const std::unique_ptr<QTextDocument> document(
        orvelReleaseNotes(QStringLiteral("[a](https://a.example) *b* [c](https://c.example) *d*")));
    const auto hrefAt = [&document](int position) {
        QTextCursor cursor(document.get());
        cursor.setPosition(position + 1);
        return cursor.charFormat().anchorHref();
    };
    // Fixes the positions: a at 0, b at 2, c at 4.
    EXPECT_EQ(document->toPlainText(), QStringLiteral("a b c d"));
    EXPECT_EQ(hrefAt(0), QStringLiteral("https://a.example"));
    EXPECT_EQ(hrefAt(4), QStringLiteral("https://c.example"));
    // The text between the links must not inherit the address of the one before it.
    EXPECT_TRUE(hrefAt(2).isEmpty());
}

}  // namespace
