// How long the switcher panel takes from show() to its first rendered frame, and what one
// selection step costs once it is shown. Runs offscreen, or on the test desktop when built
// as the desktop variant.
#include <ZintorCore/SwitcherPanel.h>

#include <platform/QtScheduler.h>
#include <platform/simulated/SimulatedWindowServer.h>
#include <platform/WindowServer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace ZintorCore;

namespace {

// Keys run from 1000 upwards, matching the ids that sessionOf() gives its entries, so each
// application finds its icon.
IconMap iconsFor(int count)
{
    IconMap icons;
    for (int i = 0; i < count; ++i) {
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        // The step of 37 degrees spreads neighbouring hues apart, and the modulo keeps them within
        // 0 to 359: icon 10 gets 370 % 360 = 10.
        image.fill(QColor::fromHsv((i * 37) % 360, 180, 220));
        icons.insert(1000 + i, image);
    }
    return icons;
}

SwitchSession sessionOf(int count)
{
    std::vector<AppEntry> apps;
    for (int i = 0; i < count; ++i) {
        apps.emplace_back(1000 + i, "Application " + std::to_string(i));
    }
    return SwitchSession(std::move(apps), false);
}

// Adds up the area of every paint of the content.
class PaintedArea final : public QObject {
public:
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // The rectangles of a region don't overlap, so their areas add up without counting a
            // pixel twice: 10x20 and 5x4 give 220.
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) {
                pixels += static_cast<qint64>(r.width()) * r.height();
            }
        }
        // Returning false lets the event go on to the content, which still has to paint itself.
        return false;
    }
};

struct Fixture {
    Fixture()
    {
        if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
            windowServer = platform::makeX11WindowServer();
        }
        // Reached offscreen, and also when no X11 window server could be made.
        if (!windowServer) {
            windowServer = std::make_unique<platform::SimulatedWindowServer>();
        }
        panel = std::make_unique<SwitcherPanel>(
            QStringLiteral("Pellix 应用切换器"), [] { return QColor(0, 122, 255); }, false,
            [](const QString& text) { return text; }, scheduler, *windowServer);
        panel->setOnFramePainted([this] { painted = true; });
    }

    // Runs the event loop until the content has been painted; false when it never was.
    bool waitForPaint()
    {
        QElapsedTimer deadline;
        deadline.start();
        while (!painted && deadline.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        // Reading the flag also clears it, so one frame satisfies one wait and the next call needs
        // a new paint.
        return std::exchange(painted, false);
    }

    platform::QtScheduler scheduler;
    std::unique_ptr<platform::WindowServer> windowServer;
    // Declared after the scheduler and window server it is given, so it is destroyed before them.
    std::unique_ptr<SwitcherPanel> panel;
    bool painted = false;
};

Fixture& fixture()
{
    // Built on the first call, from inside a running benchmark, because the panel needs the
    // QApplication that main creates first. Later benchmarks reuse the same panel.
    static Fixture f;
    return f;
}

void BM_ShowToFirstPaint(benchmark::State& state)
{
    Fixture& f = fixture();
    const int count = static_cast<int>(state.range(0));
    const SwitchSession session = sessionOf(count);
    const IconMap icons = iconsFor(count);
    for (auto _ : state) {
        f.panel->hide();
        // Handles the events left by hiding before the clock starts; clearing the flag then
        // discards any earlier frame that would end the wait too soon.
        QCoreApplication::processEvents();
        f.painted = false;
        QElapsedTimer timer;
        timer.start();
        f.panel->show(session, icons);
        if (!f.waitForPaint()) {
            state.SkipWithError("the panel was never painted");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    f.panel->hide();
}
// Each repetition times a single show, and the report aggregates the 50 repetitions.
BENCHMARK(BM_ShowToFirstPaint)
    ->Arg(10)
    ->Arg(40)
    ->Iterations(1)
    ->Repetitions(50)
    ->UseManualTime()
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_SelectionStep(benchmark::State& state)
{
    Fixture& f = fixture();
    const int count = static_cast<int>(state.range(0));
    SwitchSession session = sessionOf(count);
    f.panel->show(session, iconsFor(count));
    // Uses up the frame caused by show(), so that the first timed step waits for its own paint and
    // the filter, installed afterwards, doesn't count that frame.
    f.waitForPaint();
    PaintedArea area;
    f.panel->content()->installEventFilter(&area);
    std::int64_t steps = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        session.step(false);
        f.panel->update(session);
        if (!f.waitForPaint()) {
            state.SkipWithError("the step was never painted");
            break;
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        ++steps;
    }
    f.panel->content()->removeEventFilter(&area);
    const QSize size = f.panel->content()->size();
    // Average fraction of the content repainted per step: 500,000 pixels over 10 steps on a
    // 1000x200 content give 0.25. Zero when no step completed.
    state.counters["repainted_share"] =
        steps ? static_cast<double>(area.pixels) / static_cast<double>(steps) / (size.width() * size.height()) : 0;
    f.panel->hide();
}
BENCHMARK(BM_SelectionStep)->Arg(5)->Arg(10)->Arg(40)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
