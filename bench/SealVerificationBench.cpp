// Checking the seal of a 100 MB bundle of 2,000 files, beside sha256sum hashing the same
// files: the seal check should cost little more than hashing the bundle.

#include "install/InstallerSteps.h"
#include "SealSigning.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace OrvelAppUpdater;

constexpr int fileCount = 2000;
// 100,000,000 / 2,000 gives 50,000 bytes per file.
constexpr std::size_t fileSize = 100 * 1000 * 1000 / fileCount;

// A signed bundle in a temporary folder, with the configuration that matches it. Member order
// matters: bundle is built from folder's path, and the folder is removed when this object is
// destroyed.
struct SealedBundle {
    QTemporaryDir folder;
    fs::path bundle;
    PellixSealing::Key application = PellixSealing::generateKey();
    PellixSealing::Key release = PellixSealing::generateKey();
    OrvelUpdateConfiguration configuration;

    SealedBundle() : bundle(fs::path(folder.path().toStdString()) / "Pellix.app")
    {
        // The fixed seed gives the same file contents on every run.
        std::mt19937_64 random(7);
        std::string contents(fileSize, '\0');
        for (int i = 0; i < fileCount; ++i) {
            for (char& byte : contents) {
                byte = static_cast<char>(random());
            }
            // Files are spread over 40 folders of 50 each; file 83 becomes share/3/file-83.
            const fs::path path = bundle / "share" / std::to_string(i % 40) / ("file-" + std::to_string(i));
            fs::create_directories(path.parent_path());
            // The temporary stream is closed at the end of the statement, so the file is
            // completely written before sealing starts.
            std::ofstream(path, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
        }
        std::ofstream(bundle / "Info.json")
            << R"({"CFBundleIdentifier":"com.corvane.zintor","CFBundleShortVersionString":"1.4","CFBundleVersion":"27","CFBundleExecutable":"bin/Pellix"})";
        fs::create_directories(bundle / "bin");
        std::ofstream(bundle / "bin/Pellix") << "#!/bin/sh\n";
        fs::permissions(bundle / "bin/Pellix", fs::perms(0755));
        // Sealing comes after the last file and permission change, so the seal is made over the
        // finished bundle.
        PellixSealing::sealBundle(bundle, "PLX7K2M9QD", application.get(), release.get());

        const auto raw = [](EVP_PKEY* key) {
            const std::string bytes = PellixSealing::rawPublicKey(key);
            // The length is passed explicitly because raw key bytes may contain zeros, which would
            // otherwise end the array early.
            return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        };
        // The identifiers repeat those in Info.json and in the sealBundle call, and the two pinned
        // keys are the public halves of the keys used there; change them together.
        configuration = {"pellix",
                         "Pellix",
                         "com.corvane.zintor",
                         "PLX7K2M9QD",
                         QUrl("https://updates.pellix.example/"),
                         {},
                         true,
                         {{"PLX7K2M9QD", OrvelPinnedKey::Role::applicationSigning, raw(application.get())},
                          {"PLX7K2M9QD", OrvelPinnedKey::Role::release, raw(release.get())}}};
    }
};

SealedBundle& sealedBundle()
{
    // Built on the first call and then shared, so both benchmarks read the same files and pay for
    // the setup outside their timed loops.
    static SealedBundle bundle;
    return bundle;
}

void BM_VerifySeal(benchmark::State& state)
{
    SealedBundle& sealed = sealedBundle();
    for (auto _ : state) {
        benchmark::DoNotOptimize(verifyBundle(sealed.bundle, sealed.configuration));
    }
    // Counts the 100 MB of generated files per iteration; the small files beside them are left
    // out, here and in the reference alike.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileCount * static_cast<int64_t>(fileSize));
}

// The reference: the same files through sha256sum, in one process.
void BM_Sha256sumReference(benchmark::State& state)
{
    SealedBundle& sealed = sealedBundle();
    // Null-separated names keep each path whole, and the relative paths from find are short enough
    // for xargs to pass them all to one sha256sum.
    const std::string command =
        "cd '" + sealed.bundle.string() + "' && find . -type f -print0 | xargs -0 sha256sum > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("sha256sum failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * fileCount * static_cast<int64_t>(fileSize));
}

}  // namespace

// Wall-clock time is used for both, because the hashing of the reference happens in child
// processes, whose CPU time is not counted for this one.
BENCHMARK(BM_VerifySeal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sha256sumReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
