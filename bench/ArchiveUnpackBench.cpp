// Unpacking an update archive of 4,000 small files laid out flat, along folder chains as deep
// as entries may go, and alternating between two such chains (the most folder opening the
// limits allow). Unpacking should cost about the same per entry however deep the entries sit.

#include "install/ArchiveUnpacker.h"
#include "UpdateArchiveFixture.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace OrvelAppUpdater;

constexpr int entryCount = 4000;
const std::string contents(1024, 'x');

// "Pellix.app/<top>/d/d/…/" with as many names as an entry's folder may have.
std::string deepestFolder(const std::string& top)
{
    std::string folder = "Pellix.app/" + top;
    for (std::size_t names = 2; names + 1 < UnpackLimits{}.depth; ++names) {
        folder += "/d";
    }
    return folder + '/';
}

std::vector<ZipEntry> flat()
{
    std::vector<ZipEntry> entries;
    for (int i = 0; i < entryCount; ++i) {
        entries.push_back({"Pellix.app/share/f" + std::to_string(i), ZipEntry::Type::file, 0644, contents});
    }
    return entries;
}

// Chains of folders, a file at every level, written folder by folder as an archiver walks them.
std::vector<ZipEntry> deep()
{
    std::vector<ZipEntry> entries;
    for (int chain = 0; static_cast<int>(entries.size()) < entryCount; ++chain) {
        std::string folder = "Pellix.app/c" + std::to_string(chain) + '/';
        for (std::size_t names = 3; names <= UnpackLimits{}.depth && static_cast<int>(entries.size()) < entryCount;
             ++names) {
            entries.push_back({folder + "f", ZipEntry::Type::file, 0644, contents});
            folder += "d/";
        }
    }
    return entries;
}

std::vector<ZipEntry> alternating()
{
    const std::string folders[] = {deepestFolder("a"), deepestFolder("b")};
    std::vector<ZipEntry> entries;
    for (int i = 0; i < entryCount; ++i) {
        entries.push_back({folders[i % 2] + "f" + std::to_string(i), ZipEntry::Type::file, 0644, contents});
    }
    return entries;
}

void unpack(benchmark::State& state, const std::vector<ZipEntry>& entries)
{
    const QByteArray zip = zipEntries(entries);
    const QTemporaryDir folder;
    const fs::path archive = fs::path(folder.path().toStdString()) / "update.zip";
    std::ofstream(archive, std::ios::binary).write(zip.constData(), zip.size());
    int run = 0;
    for (auto _ : state) {
        const fs::path target = fs::path(folder.path().toStdString()) / std::to_string(run++);
        fs::create_directory(target);
        unpackArchive(archive, target);
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.counters["archive bytes"] = double(zip.size());
    state.counters["entries"] = double(entries.size());
}

void BM_UnpackFlat(benchmark::State& state)
{
    unpack(state, flat());
}
void BM_UnpackDeep(benchmark::State& state)
{
    unpack(state, deep());
}
void BM_UnpackAlternatingDeep(benchmark::State& state)
{
    unpack(state, alternating());
}

}  // namespace

BENCHMARK(BM_UnpackFlat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackDeep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackAlternatingDeep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
