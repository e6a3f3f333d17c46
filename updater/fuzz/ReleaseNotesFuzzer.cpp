// Arbitrary bytes as Markdown release notes through the span walk and into the notes
// document, checking the shape every rendering must have. Inputs may be as long as the 1 MiB
// a manifest holds (run with -max_len=1048576).
#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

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

// The document needs fonts and a palette: one application for the whole run, on no display.
void ensureApplication()
{
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "release-notes-fuzzer";
        static char* argv[] = {name, nullptr};
        static QGuiApplication application(argc, argv);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureApplication();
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
    qsizetype characters = 0;
    for (const OrvelReleaseNotesSpan& span : spans) {
        characters += span.text.size();
    }
    // Every character of the spans, and nothing else, lands in the document.
    const std::unique_ptr<QTextDocument> document(orvelReleaseNotes(markdown));
    check(document->characterCount() == characters + 1);
    return 0;
}
