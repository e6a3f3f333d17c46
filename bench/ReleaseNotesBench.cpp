// The release-notes document of an update prompt, from an empty note up to notes that fill
// the 1 MiB a manifest may hold: built, then laid out at the prompt's width as the text view
// does when it is shown. A full manifest should cost at most 100 ms more than an empty note.

#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include <benchmark/benchmark.h>

#include <QTextDocument>

#include <memory>

namespace {

using namespace OrvelAppUpdater;

// Markdown of about `bytes` bytes; every fourth byte starts another emphasised span, the
// most spans a note of that size can hold, in one paragraph.
QString emphasisSpans(qsizetype bytes)
{
    QString markdown;
    markdown.reserve(bytes);
    while (markdown.size() + 4 <= bytes) {
        markdown += QStringLiteral("*x* ");
    }
    return markdown;
}

// Ordinary notes: headers, lists with bold words and links, repeated to `bytes`.
QString releaseNotes(qsizetype bytes)
{
    const QString section =
        QStringLiteral("## Pellix 1.4\n\n"
                       "- **Faster** switching between *many* windows\n"
                       "- Fixed a crash when a window closes during `Tab`\n"
                       "- See [the changelog](https://updates.pellix.example/changelog) for ~~old~~ details\n\n"
                       "A paragraph of text that explains what changed and why, long enough to wrap.\n\n");
    QString markdown;
    while (markdown.size() + section.size() <= bytes) {
        markdown += section;
    }
    return markdown;
}

void showNotes(benchmark::State& state, const QString& markdown)
{
    for (auto _ : state) {
        const std::unique_ptr<QTextDocument> document(orvelReleaseNotes(markdown));
        document->setDocumentMargin(8);
        document->setTextWidth(420);
        benchmark::DoNotOptimize(document->size());
    }
    state.counters["bytes"] = double(markdown.toUtf8().size());
}

void BM_EmptyNotes(benchmark::State& state)
{
    showNotes(state, QString());
}
void BM_EmphasisSpans(benchmark::State& state)
{
    showNotes(state, emphasisSpans(state.range(0)));
}
void BM_ReleaseNotes(benchmark::State& state)
{
    showNotes(state, releaseNotes(state.range(0)));
}

constexpr qsizetype fullManifest = 1000 * 1000;  // what fits the 1 MiB cap beside the other fields

BENCHMARK(BM_EmptyNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmphasisSpans)->Arg(20'000)->Arg(160'000)->Arg(fullManifest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReleaseNotes)->Arg(fullManifest)->Unit(benchmark::kMillisecond);

}  // namespace
