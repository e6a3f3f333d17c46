#include <benchmark/benchmark.h>

#include <ZintorCore/ApplicationSwitcherController.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/simulated/SimulatedDesktop.h>

#include <QColor>
#include <QDateTime>
#include <QImage>

#include <iterator>
#include <string>

using ZintorCore::ApplicationSwitcherController;
using ZintorCore::ApplicationSwitcherPresenting;
using ZintorCore::IconMap;
using ZintorCore::PanelModel;
using ZintorCore::SwitchSession;

namespace {

class NoPanel final : public ApplicationSwitcherPresenting {
public:
    PanelModel& model() override { return model_; }
    void show(const SwitchSession& session, const IconMap& icons) override
    {
        benchmark::DoNotOptimize(session.selectedID());
        benchmark::DoNotOptimize(icons.size());
    }
    void update(const SwitchSession&) override {}
    void update(const IconMap&) override {}
    void hide() override {}

private:
    PanelModel model_;
};

// A desktop's worth of regular applications, each with its own icon, the first one in front;
// one switch has run, so every icon is in the cache.
class CachedDesktop {
public:
    explicit CachedDesktop(int count)
    {
        const char* names[] = {"Terminal",  "Files",        "\u5fae\u4fe1",
                               "Firefox",   "\u00c9diteur", "Studio 2",
                               "Studio 10", "Mail",         "\u7f51\u6613\u4e91\u97f3\u4e50",
                               "Calendar",  "files"};
        for (int i = 0; i < count; ++i) {
            platform::SimulatedApplication app;
            app.pid = 1000 + i;
            app.active = i == 0;
            app.name = QString::fromUtf8(names[i % std::size(names)]) + " " + QString::number(i % 7);
            app.icon = QImage(128, 128, QImage::Format_ARGB32_Premultiplied);
            app.icon.fill(QColor::fromRgb(i % 256, 64, 128));
            app.launchDate = QDateTime::fromSecsSinceEpoch(1'700'000'000 + i, Qt::UTC);  // as the desktop reads it
            app.executable = "/usr/bin/app" + QString::number(i);
            app.bundleIdentifier = "org.example.App" + QString::number(i);
            desktop.add(app);
        }
        controller.openSession(false);
        scheduler.runPosted();
        controller.dismiss();
    }

    platform::ManualScheduler scheduler;
    platform::SimulatedDesktop desktop;
    NoPanel panel;
    ApplicationSwitcherController controller{
        panel, desktop.workspace(), scheduler, desktop.windowAccess(), [] { return 0.5; }, 1};
};

// The Command-Tab path up to show(). The dismissal and the scheduler's clean-up of the
// stopped refresh timer run outside the timed region.
void BM_OpenSessionWithCachedIcons(benchmark::State& state)
{
    CachedDesktop cached(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cached.controller.openSession(false));
        state.PauseTiming();
        cached.controller.dismiss();
        cached.scheduler.runPosted();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSessionWithCachedIcons)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// One tick of the open session's refresh timer, with nothing to remove.
void BM_SessionRefreshTick(benchmark::State& state)
{
    CachedDesktop cached(static_cast<int>(state.range(0)));
    cached.controller.openSession(false);
    for (auto _ : state)
        cached.scheduler.advance(0.1);
    if (cached.controller.session()->apps().size() != static_cast<std::size_t>(state.range(0)))
        state.SkipWithError("the tick removed an application");
}
BENCHMARK(BM_SessionRefreshTick)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
