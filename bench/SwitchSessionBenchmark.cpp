#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ZintorCore/RecentApps.h"
#include "ZintorCore/SwitchSession.h"

using ZintorCore::AppEntry;
using ZintorCore::RecentApps;
using ZintorCore::SwitchSession;

namespace {

void constructEntry(benchmark::State& state, const char* name)
{
    benchmark::DoNotOptimize(AppEntry(1, name));  // the thread's ICU objects exist from here on
    for (auto _ : state)
        benchmark::DoNotOptimize(AppEntry(1, name));
}
BENCHMARK_CAPTURE(constructEntry, Chinese, "\u7f51\u6613\u4e91\u97f3\u4e50");  // 网易云音乐
BENCHMARK_CAPTURE(constructEntry, Latin, "Terminal");
BENCHMARK_CAPTURE(constructEntry, Accented, "\u00c9clair R\u00e9sum\u00e9");  // Éclair Résumé

// A desktop's worth of applications: mostly Latin names, some accented, some Chinese, some
// sharing a name; the older half of them are in the recency list.
std::vector<AppEntry> runningApplications(int count)
{
    const char* names[] = {"Terminal",  "Files",        "\u5fae\u4fe1",
                           "Firefox",   "\u00c9diteur", "Studio 2",
                           "Studio 10", "Mail",         "\u7f51\u6613\u4e91\u97f3\u4e50",
                           "Calendar",  "files"};
    std::vector<AppEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(1000 + i, std::string(names[i % std::size(names)]) + " " + std::to_string(i % 7));
    return entries;
}

void BM_OpenOrderedSession(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::vector<AppEntry> entries = runningApplications(count);
    RecentApps recent;
    for (int i = 0; i < count / 2; ++i)
        recent.activate(1000 + i * 2);
    benchmark::DoNotOptimize(recent.ordered(entries));  // make the thread's collators
    for (auto _ : state) {
        SwitchSession session(recent.ordered(entries), false);
        benchmark::DoNotOptimize(session.selectedID());
    }
}
BENCHMARK(BM_OpenOrderedSession)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
