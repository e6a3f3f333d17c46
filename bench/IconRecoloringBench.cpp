// Recolouring the application icon at 512 and 1024, beside a plain per-pixel copy of the same
// buffer: the pixel pass alone against a copy pass, and the whole recolouring (redraw into the
// working bitmap, then the pass) against the same redraw followed by a copy.
#include <OrvelAppAppearance/OrvelIconRecoloring.h>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using OrvelAppAppearance::OrvelIconRecoloring;

namespace {

constexpr double kBaseHue = 0.64;

// An icon as the application's is drawn: a rounded square shaded diagonally in its one hue,
// with transparent corners, antialiased edges and a white glyph.
QImage sampleIcon(int side)
{
    QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, side, side);
    shade.setColorAt(0, QColor::fromHsvF(0.62f, 0.55f, 1.0f));
    shade.setColorAt(1, QColor::fromHsvF(0.66f, 0.9f, 0.7f));
    QPainterPath card;
    card.addRoundedRect(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8), side * 0.18, side * 0.18);
    painter.fillPath(card, shade);
    painter.setPen(QPen(Qt::white, side * 0.06, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(side * 0.35, side * 0.5), QPointF(side * 0.65, side * 0.5));
    return icon;
}

QImage workingBitmap(const QImage& icon, int side)
{
    QImage canvas(side, side, QImage::Format_RGBA8888_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, side, side), icon);
    return canvas;
}

void copyPixels(const std::uint8_t* from, std::uint8_t* to, std::size_t pixels)
{
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        std::memcpy(to + pixel * 4, from + pixel * 4, 4);
    }
}

void BM_PixelPass(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    QImage canvas = workingBitmap(sampleIcon(side), side);
    const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    // Recolouring to the icon's own hue keeps every pixel in the window, pass after pass.
    for (auto _ : state) {
        OrvelIconRecoloring::recolorPixels(canvas.bits(), pixels, kBaseHue, kBaseHue, 0.8);
        benchmark::DoNotOptimize(canvas.bits());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void BM_CopyPass(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const QImage canvas = workingBitmap(sampleIcon(side), side);
    const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::vector<std::uint8_t> copy(pixels * 4);
    for (auto _ : state) {
        copyPixels(canvas.constBits(), copy.data(), pixels);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

void BM_Recolour(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const QImage icon = sampleIcon(side);
    for (auto _ : state) {
        benchmark::DoNotOptimize(OrvelIconRecoloring::replacingDominantHue(icon, kBaseHue, QColor(255, 127, 80), side));
    }
}

void BM_RedrawAndCopy(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const QImage icon = sampleIcon(side);
    const auto pixels = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
    std::vector<std::uint8_t> copy(pixels * 4);
    for (auto _ : state) {
        const QImage canvas = workingBitmap(icon, side);
        copyPixels(canvas.constBits(), copy.data(), pixels);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PixelPass)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyPass)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recolour)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAndCopy)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
