// Matching windows to desktop entries and keying their icons, both of which may run for
// every application each time a switch opens.
#include <platform/ApplicationIconIdentity.h>
#include <platform/DesktopEntryIndex.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

using namespace platform;

namespace {

// The windows use every third entry number, up to 49 * 3 = 147. That has to stay below kEntries,
// or some windows would name an entry that does not exist.
constexpr int kEntries = 200;
constexpr int kApplications = 50;

// An index of kEntries applications, and the windows of kApplications of them: a quarter
// found by application id, a quarter by WM_CLASS, a quarter by file id, a quarter by executable.
struct Desktop {
    QTemporaryDir folder;
    DesktopEntryIndex index;
    std::vector<WindowIdentification> windows;

    // Writes the entry files first and builds the index from them afterwards. The index is given
    // the folder above "applications", not that folder itself.
    Desktop()
    {
        QDir().mkpath(folder.filePath("applications"));
        for (int i = 0; i < kEntries; ++i) {
            QFile file(folder.filePath(QStringLiteral("applications/org.example.App%1.desktop").arg(i)));
            file.open(QIODevice::WriteOnly);
            // The number replaces every %1, while the %U of the Exec line stays as it is, because
            // arg() replaces only numbered places.
            file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nName[de]=Anw %1\n"
                                      "Icon=app%1\nStartupWMClass=AppClass%1\nExec=/opt/app%1/bin/app%1 %U\n")
                           .arg(i)
                           .toUtf8());
        }
        index = DesktopEntryIndex({folder.path()}, DesktopEntryLocale::fromName("de_DE.UTF-8"));
        for (int i = 0; i < kApplications; ++i) {
            const QString n = QString::number(i * 3);
            // The first four windows show the four ways: i = 0 gives the id org.example.App0, 1
            // the class AppClass3, 2 the file id org.example.app6, which differs in case from its
            // file's name, and 3 the path /opt/app9/bin/app9. The other fields are empty or name
            // no entry.
            switch (i % 4) {
            case 0:
                windows.push_back({"org.example.App" + n, "", "", "", ""});
                break;
            case 1:
                windows.push_back({"", "", "app", "AppClass" + n, ""});
                break;
            case 2:
                windows.push_back({"", "", "x", "org.example.app" + n, ""});
                break;
            default:
                windows.push_back({"", "", "y", "Y", "/opt/app" + n + "/bin/app" + n});
                break;
            }
        }
    }
};

// Built at the first call and shared by both benchmarks. They call it before their timed loops, so
// writing 200 files is not measured.
Desktop& desktop()
{
    static Desktop shared;
    return shared;
}

// One iteration matches all fifty windows, so the time per window is a fiftieth of the figure.
void BM_MatchFiftyWindows(benchmark::State& state)
{
    const Desktop& d = desktop();
    for (auto _ : state)
        for (const WindowIdentification& window : d.windows)
            benchmark::DoNotOptimize(d.index.match(window));
}
BENCHMARK(BM_MatchFiftyWindows);

void BM_IconIdentitiesOfFiftyApplicationsLookedUp(benchmark::State& state)
{
    const Desktop& d = desktop();
    // Holds the match for windows[i] at position i; the loops below rely on the two lists running
    // in step.
    std::vector<std::optional<DesktopEntry>> entries;
    for (const WindowIdentification& window : d.windows)
        entries.push_back(d.index.match(window));
    // Taken once, so that the keys made in the timed loop come from the same inputs as the stored
    // ones.
    const QDateTime launched = QDateTime::currentDateTimeUtc();
    const QString executable = "/opt/app/bin/app";
    QHash<ApplicationIconIdentity, int> cache;
    for (int i = 0; i < kApplications; ++i)
        cache.insert(makeApplicationIconIdentity(1000 + i, launched, executable, entries[i], d.windows[i]), i);
    // Times making the key together with the lookup. The matching was done above and is not part
    // of the figure.
    for (auto _ : state)
        for (int i = 0; i < kApplications; ++i)
            benchmark::DoNotOptimize(
                cache.value(makeApplicationIconIdentity(1000 + i, launched, executable, entries[i], d.windows[i])));
}
BENCHMARK(BM_IconIdentitiesOfFiftyApplicationsLookedUp);

}  // namespace

BENCHMARK_MAIN();
