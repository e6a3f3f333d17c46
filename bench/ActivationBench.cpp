// Activation on the test desktop: the whole road from activate() to a confirmed front
// application whose only window was minimised, and one confirmation check on its own.
#include <ZintorCore/ApplicationActivationCoordinator.h>

#include <platform/QtScheduler.h>
#include <platform/x11/X11Workspace.h>

#include <FixtureClient.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using pellix::testing::FixtureClient;

// The workspace and restorerWindows go to the coordinator, while probe stays with the benchmark,
// so the benchmark checks a window's state without using the coordinator's own objects.
struct Desktop {
    std::unique_ptr<platform::Workspace> workspace = platform::makeX11Workspace();
    std::unique_ptr<platform::WindowAccess> restorerWindows = platform::makeX11WindowAccess();
    std::unique_ptr<platform::WindowAccess> probe = platform::makeX11WindowAccess();
    bool ready() const { return workspace && restorerWindows && probe; }
};

// Each pass minimises the target's window, waits until that has taken effect, then times
// activate() up to its callback. The fixtures and the coordinator are made outside the loop, so
// starting them is not part of the figure.
void BM_ActivateMinimisedApplication(benchmark::State& state)
{
    Desktop desktop;
    auto other = FixtureClient::start({"--class", "Other"});
    auto target = FixtureClient::start({"--class", "Target"});
    if (!desktop.ready() || !other || !target) {
        state.SkipWithError("no test desktop");
        return;
    }
    platform::QtScheduler scheduler;
    ZintorCore::ApplicationActivationCoordinator coordinator(*desktop.workspace, scheduler, *desktop.restorerWindows);
    const auto window = target->windows().front();

    for (auto _ : state) {
        pellix::testing::requestMinimize(window);
        // The clock starts only once the window is known to be minimised; otherwise the time the
        // window manager takes for it would count as activation.
        if (!pellix::testing::waitUntil([&] { return desktop.probe->isMinimized(window) == true; })) {
            state.SkipWithError("the window manager did not minimise the window");
            return;
        }
        QEventLoop loop;
        bool succeeded = false;
        const auto begin = std::chrono::steady_clock::now();
        // The callback writes to this pass's locals by reference and ends the loop that the pass
        // waits in.
        coordinator.activate(target->pid(), 5, [&](ZintorCore::ApplicationActivationResult result) {
            succeeded = result.succeeded();
            loop.quit();
        });
        // Ends the wait after five seconds if no result comes; succeeded is then still false and
        // the run is skipped with an error. With the loop as its receiver, a timer left over from
        // a quick pass goes away with that loop.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (!succeeded) {
            state.SkipWithError("activation did not succeed");
            return;
        }
        state.SetIterationTime(elapsed);
    }
}
// Each repetition calls the function anew with fresh fixtures and times one activation, so the
// aggregates are taken over 20 samples. Manual time is needed to leave out the minimising.
BENCHMARK(BM_ActivateMinimisedApplication)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the coordinator asks at every 0.1 s poll while the application is not yet active.
void BM_ConfirmationCheck(benchmark::State& state)
{
    Desktop desktop;
    auto target = FixtureClient::start({"--class", "Polled"});
    auto front = FixtureClient::start({"--class", "Front"});
    if (!desktop.ready() || !target || !front) {
        state.SkipWithError("no test desktop");
        return;
    }
    // Looked up once, outside the loop, so that the figure holds just the two queries and not the
    // search by process id.
    auto application = desktop.workspace->runningApplication(target->pid());
    if (!application) {
        state.SkipWithError("fixture not found");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(application->isActive());
        benchmark::DoNotOptimize(application->isTerminated());
    }
}
BENCHMARK(BM_ConfirmationCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The event loop and timer in the activation benchmark need an application object, so it is
    // made before any benchmark runs.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
