// Arbitrary bytes as Markdown release notes through the span walk, checking the shape every
// rendering must have.
#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace OrvelAppUpdater;

namespace {

bool isWebAddress(const QString& link)
{
    return link.startsWith(u"http:", Qt::CaseInsensitive) || link.startsWith(u"https:", Qt::CaseInsensitive);
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<OrvelReleaseNotesSpan> spans = orvelReleaseNotesSpans(markdown);
    for (size_t i = 0; i < spans.size(); ++i) {
        const OrvelReleaseNotesSpan& span = spans[i];
        check(!span.text.isEmpty());
        check(i == 0 || spans[i - 1].style != span.style);
        if (span.style) {
            check(span.style->link.isEmpty() || isWebAddress(span.style->link));
        } else {
            // Line breaks stand between styled blocks, never first or last.
            check(span.text == u"\n" && i > 0 && i + 1 < spans.size());
        }
    }
    return 0;
}
