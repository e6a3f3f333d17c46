#include <benchmark/benchmark.h>

#include "ZintorCore/KeyboardGesture.h"

using ZintorCore::KeyboardGesture;

namespace {

// Typing with no session open: every key passes untouched.
void BM_KeyDownPassedThrough(benchmark::State& state)
{
    KeyboardGesture gesture;
    const KeyboardGesture::KeyDown event{.code = 13};
    for (auto _ : state)
        benchmark::DoNotOptimize(gesture.keyDown(event));
}
BENCHMARK(BM_KeyDownPassedThrough);

// Command-Tab: swallowed, yields a step and marks Tab held; its key-up clears the mark.
void BM_KeyDownTabWithKeyUp(benchmark::State& state)
{
    KeyboardGesture gesture;
    const KeyboardGesture::KeyDown event{.code = 48, .command = true, .sessionOpen = true};
    for (auto _ : state) {
        benchmark::DoNotOptimize(gesture.keyDown(event));
        benchmark::DoNotOptimize(gesture.keyUp(48));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyDownTabWithKeyUp);

// A shortcut letter in an open session, with its key-up.
void BM_KeyDownLetterWithKeyUp(benchmark::State& state)
{
    KeyboardGesture gesture;
    const KeyboardGesture::KeyDown event{.code = 13, .sessionOpen = true, .letter = "W"};
    for (auto _ : state) {
        benchmark::DoNotOptimize(gesture.keyDown(event));
        benchmark::DoNotOptimize(gesture.keyUp(13));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyDownLetterWithKeyUp);

// Auto-repeat of a held Tab.
void BM_KeyDownHeldRepeat(benchmark::State& state)
{
    KeyboardGesture gesture;
    gesture.keyDown({.code = 48, .command = true});
    const KeyboardGesture::KeyDown event{.code = 48, .command = true, .repeated = true, .sessionOpen = true};
    for (auto _ : state)
        benchmark::DoNotOptimize(gesture.keyDown(event));
}
BENCHMARK(BM_KeyDownHeldRepeat);

}  // namespace
