#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include "channel/WebLink.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <memory>

namespace OrvelAppUpdater {
namespace {

using Style = OrvelReleaseNotesStyle;

constexpr int codePixelSize = 12;

struct ParserFree {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
struct NodeFree {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
struct IteratorFree {
    void operator()(cmark_iter* iterator) const { cmark_iter_free(iterator); }
};
using Document = std::unique_ptr<cmark_node, NodeFree>;

// Strike-through is the only extension: tables and bare addresses stay text.
cmark_syntax_extension* strikethroughExtension()
{
    static cmark_syntax_extension* const extension = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return cmark_find_syntax_extension("strikethrough");
    }();
    return extension;
}

Document parse(const QByteArray& markdown)
{
    const std::unique_ptr<cmark_parser, ParserFree> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (!parser) {
        return nullptr;
    }
    if (cmark_syntax_extension* strikethrough = strikethroughExtension()) {
        cmark_parser_attach_syntax_extension(parser.get(), strikethrough);
    }
    cmark_parser_feed(parser.get(), markdown.constData(), size_t(markdown.size()));
    return Document(cmark_parser_finish(parser.get()));
}

QString literal(cmark_node* node)
{
    return QString::fromUtf8(cmark_node_get_literal(node));
}

// One block enclosing the runs being walked.
struct Block {
    cmark_node_type type = CMARK_NODE_NONE;
    quint64 identity = 0;
    bool ordered = false;
    // A list: the number of its next item; an item: its own number; a header: its level.
    qint64 number = 0;
};

// Turns the parsed tree into spans in one pass. The enclosing blocks live on a stack, and
// what the runs need of them (the block that decides the marker, whether any list is
// ordered) is kept up to date as blocks open and close, so each run costs the same however
// deep it sits.
class ReleaseNotesWalk {
public:
    explicit ReleaseNotesWalk(cmark_syntax_extension* strikethrough) : strikethrough_(strikethrough) {}

    void enter(cmark_node* node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_DOCUMENT:
        case CMARK_NODE_THEMATIC_BREAK:
        case CMARK_NODE_IMAGE:  // its text is the alt text, which is all the notes show of it
            return;
        case CMARK_NODE_CODE_BLOCK:
        case CMARK_NODE_HTML_BLOCK:
            // Leaf blocks: the walk neither enters their contents nor leaves them.
            openBlock(node);
            run(literal(node));
            closeBlock();
            return;
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            run(literal(node));
            return;
        case CMARK_NODE_CODE:
            run(literal(node), true);
            return;
        case CMARK_NODE_SOFTBREAK:
            run(QStringLiteral(" "));
            return;
        case CMARK_NODE_LINEBREAK:
            run(QStringLiteral("\n"));
            return;
        case CMARK_NODE_EMPH:
            ++emphasis_;
            return;
        case CMARK_NODE_STRONG:
            ++strongEmphasis_;
            return;
        case CMARK_NODE_LINK:
            links_.push_back(webLink(node));
            return;
        default:
            break;
        }
        if (isStrikethrough(node)) {
            ++strikethroughs_;
        } else if (isBlock(node)) {
            openBlock(node);
        }
    }

    void exit(cmark_node* node)
    {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_DOCUMENT:
        case CMARK_NODE_IMAGE:
            return;
        case CMARK_NODE_EMPH:
            --emphasis_;
            return;
        case CMARK_NODE_STRONG:
            --strongEmphasis_;
            return;
        case CMARK_NODE_LINK:
            links_.pop_back();
            return;
        default:
            break;
        }
        if (isStrikethrough(node)) {
            --strikethroughs_;
        } else if (isBlock(node)) {
            closeBlock();
        }
    }

    std::vector<OrvelReleaseNotesSpan> take() { return std::move(spans_); }

private:
    static constexpr size_t none = size_t(-1);

    static bool isBlock(cmark_node* node)
    {
        return (cmark_node_get_type(node) & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
    }

    bool isStrikethrough(cmark_node* node) const
    {
        return strikethrough_ && cmark_node_get_syntax_extension(node) == strikethrough_ && !isBlock(node);
    }

    static QString webLink(cmark_node* node)
    {
        const QString address = QString::fromUtf8(cmark_node_get_url(node));
        return isWebLink(QUrl(address)) ? address : QString();
    }

    void openBlock(cmark_node* node)
    {
        Block block{cmark_node_get_type(node), ++lastIdentity_};
        switch (block.type) {
        case CMARK_NODE_LIST:
            block.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
            block.number = block.ordered ? cmark_node_get_list_start(node) : 1;
            orderedLists_ += block.ordered ? 1 : 0;
            break;
        case CMARK_NODE_ITEM:
            if (!blocks_.empty() && blocks_.back().type == CMARK_NODE_LIST) {
                block.number = blocks_.back().number++;
            }
            break;
        case CMARK_NODE_HEADING:
            block.number = cmark_node_get_heading_level(node);
            break;
        default:
            break;
        }
        const bool setsMarker = block.type == CMARK_NODE_ITEM || block.type == CMARK_NODE_BLOCK_QUOTE;
        if (setsMarker && markerBlock_ == none) {
            markerBlock_ = blocks_.size();
        }
        blocks_.push_back(block);
    }

    void closeBlock()
    {
        orderedLists_ -= blocks_.back().ordered ? 1 : 0;
        blocks_.pop_back();
        if (markerBlock_ == blocks_.size()) {
            markerBlock_ = none;
        }
    }

    // Of the items and quotes around a run the outermost decides its marker; an item is
    // numbered whenever any list around the run is ordered.
    QString marker() const
    {
        if (markerBlock_ == none) {
            return {};
        }
        const Block& block = blocks_[markerBlock_];
        if (block.type == CMARK_NODE_BLOCK_QUOTE) {
            return QStringLiteral("\u2502 ");
        }
        return orderedLists_ > 0 ? QString::number(block.number) + QStringLiteral(". ") : QStringLiteral("\u2022 ");
    }

    // Headers and code blocks hold no other block, so only the innermost block can set the
    // font.
    Style style(bool inlineCode) const
    {
        Style style;
        const cmark_node_type innermost = blocks_.empty() ? CMARK_NODE_NONE : blocks_.back().type;
        if (innermost == CMARK_NODE_HEADING) {
            style.bold = true;
            style.pixelSize = 23 - 2 * int(std::min<qint64>(blocks_.back().number, 6));
        } else if (innermost == CMARK_NODE_CODE_BLOCK) {
            style.font = Style::Font::monospaced;
            style.pixelSize = codePixelSize;
        }
        if (inlineCode) {
            style.font = Style::Font::monospaced;
            style.pixelSize = codePixelSize;
            style.bold = false;
        }
        style.bold = style.bold || strongEmphasis_ > 0;
        style.italic = emphasis_ > 0;
        style.strikeThrough = strikethroughs_ > 0;
        if (!links_.empty()) {
            style.link = links_.back();
        }
        return style;
    }

    void run(const QString& text, bool inlineCode = false)
    {
        if (text.isEmpty()) {
            return;
        }
        const bool hasBlocks = !blocks_.empty();
        const quint64 identity = hasBlocks ? blocks_.back().identity : 0;
        const bool startsBlock = hasBlocks && (previousHadNoBlocks_ || identity != previousIdentity_);
        if ((startsBlock || (!hasBlocks && !previousHadNoBlocks_)) && !spans_.empty()) {
            spans_.push_back({QStringLiteral("\n"), std::nullopt});
        }
        append(startsBlock ? marker() + text : text, style(inlineCode));
        previousIdentity_ = identity;
        previousHadNoBlocks_ = !hasBlocks;
    }

    // The parser splits one paragraph into several text nodes; equal neighbours become one.
    void append(const QString& text, const Style& style)
    {
        if (!spans_.empty() && spans_.back().style == style) {
            spans_.back().text += text;
        } else {
            spans_.push_back({text, style});
        }
    }

    cmark_syntax_extension* const strikethrough_;
    std::vector<OrvelReleaseNotesSpan> spans_;
    std::vector<Block> blocks_;
    std::vector<QString> links_;
    size_t markerBlock_ = none;
    int orderedLists_ = 0;
    int emphasis_ = 0;
    int strongEmphasis_ = 0;
    int strikethroughs_ = 0;
    quint64 lastIdentity_ = 0;
    quint64 previousIdentity_ = 0;
    bool previousHadNoBlocks_ = true;
};

// The notes up to the length limit, cut after the last whole line that fits, or where the
// limit falls when no line ends before it (never between the halves of a surrogate pair).
QString shownPart(const QString& markdown)
{
    if (markdown.size() <= maximumReleaseNotesLength) {
        return markdown;
    }
    const qsizetype lineEnd = markdown.lastIndexOf(u'\n', maximumReleaseNotesLength - 1);
    qsizetype end = lineEnd >= 0 ? lineEnd + 1 : maximumReleaseNotesLength;
    if (lineEnd < 0 && markdown[end - 1].isHighSurrogate()) {
        --end;
    }
    return markdown.left(end);
}

}  // namespace

std::vector<OrvelReleaseNotesSpan> orvelReleaseNotesSpans(const QString& fullMarkdown)
{
    const QString markdown = shownPart(fullMarkdown);
    if (markdown.isEmpty()) {
        return {};
    }
    const Document document = parse(markdown.toUtf8());
    if (!document) {
        return {{markdown, std::nullopt}};
    }
    ReleaseNotesWalk walk(strikethroughExtension());
    const std::unique_ptr<cmark_iter, IteratorFree> iterator(cmark_iter_new(document.get()));
    for (cmark_event_type event; (event = cmark_iter_next(iterator.get())) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iterator.get());
        if (event == CMARK_EVENT_ENTER) {
            walk.enter(node);
        } else if (event == CMARK_EVENT_EXIT) {
            walk.exit(node);
        }
    }
    return walk.take();
}

}  // namespace OrvelAppUpdater
