// Reading and writing the configuration file through the real coordinator (both include the
// fsync steps of a write), a change of the settings file, and how soon the monitor reports a
// change.
#include <MacConfiguration/FlockFileCoordinator.h>
#include <MacConfiguration/SecureConfigurationFileMonitor.h>
#include <MacConfiguration/SecureConfigurationRepository.h>
#include <MacConfiguration/SyncConflictProbe.h>

#include <platform/JsonDefaultsStore.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <stdio.h>

using namespace MacConfiguration;

namespace {

class BenchFolder {
public:
    BenchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pellix-configuration-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        std::filesystem::create_directories(file().parent_path());
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path file() const { return path_ / "Pellix" / "config.json"; }
    FilePlatform platform() const
    {
        return {std::make_shared<FlockFileCoordinator>(path_ / "locks"), std::make_shared<SyncConflictProbe>()};
    }

private:
    std::filesystem::path path_;
};

Data contents(std::int64_t size)
{
    return Data(static_cast<std::size_t>(size), 'x');
}

void BM_Read(benchmark::State& state)
{
    BenchFolder folder;
    SecureConfigurationRepository repository(folder.file(), folder.platform());
    repository.write(contents(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(repository.read());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Write(benchmark::State& state)
{
    BenchFolder folder;
    SecureConfigurationRepository repository(folder.file(), folder.platform());
    const Data data = contents(state.range(0));
    for (auto _ : state) {
        repository.write(data);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One settings change: the defaults store's write of one key into a file of a few dozen keys.
void BM_SettingsWrite(benchmark::State& state)
{
    BenchFolder folder;
    platform::JsonDefaultsStore store(QString::fromStdString((folder.file().parent_path() / "settings.json").string()));
    for (int i = 0; i < 40; ++i) {
        store.setValue(QStringLiteral("key.%1").arg(i), i);
    }
    bool enabled = false;
    for (auto _ : state) {
        enabled = !enabled;
        store.setValue(QStringLiteral("switchingEnabled"), enabled);
    }
}

// Waits for the monitor's next report and tells when it came.
class ReportClock {
public:
    std::function<void()> handler()
    {
        return [this] {
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard lock(mutex_);
            ++reports_;
            last_ = now;
            arrived_.notify_one();
        };
    }
    std::chrono::steady_clock::time_point waitForReport(int& seen)
    {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return reports_ > seen; });
        seen = reports_;
        return last_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int reports_ = 0;
    std::chrono::steady_clock::time_point last_;
};

// From the start of a repository write of 1 KB to the monitor's report of it.
// The report waits until the file has been quiet for the monitor's settle time, which
// dominates the figure.
void BM_WriteToReport(benchmark::State& state)
{
    BenchFolder folder;
    SecureConfigurationRepository repository(folder.file(), folder.platform());
    ReportClock clock;
    SecureConfigurationFileMonitor monitor(folder.file(), clock.handler());
    monitor.start();
    const Data data = contents(1024);
    int seen = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        repository.write(data);
        const auto reported = clock.waitForReport(seen);
        state.SetIterationTime(std::chrono::duration<double>(reported - start).count());
    }
}

// From the rename that puts a new version in place to the monitor's report: the monitor's
// own share of the delay.
void BM_RenameToReport(benchmark::State& state)
{
    BenchFolder folder;
    const auto file = folder.file();
    const auto prepared = file.parent_path() / ".prepared";
    ReportClock clock;
    SecureConfigurationFileMonitor monitor(file, clock.handler());
    monitor.start();
    int seen = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(prepared) << "{}";
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        ::rename(prepared.c_str(), file.c_str());
        const auto reported = clock.waitForReport(seen);
        state.SetIterationTime(std::chrono::duration<double>(reported - start).count());
    }
}

}  // namespace

BENCHMARK(BM_Read)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write)->Arg(1024)->Arg(1 << 20)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsWrite)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteToReport)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenameToReport)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
