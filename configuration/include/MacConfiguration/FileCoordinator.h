#pragma once

#include <filesystem>
#include <functional>

namespace MacConfiguration {

// Serialises access to one file among the processes that share it: readers run alongside
// each other, a writer runs alone.
//
// Each call runs the accessor at most once, synchronously on the calling thread, with the
// path to use. A coordination failure is thrown before the accessor runs; when access could
// not be had in time the call returns without running the accessor at all. The accessor
// itself must not throw.
class FileCoordinator {
public:
    using Accessor = std::function<void(const std::filesystem::path&)>;

    virtual ~FileCoordinator() = default;

    virtual void coordinateReading(const std::filesystem::path& file, const Accessor& accessor) = 0;
    virtual void coordinateWriting(const std::filesystem::path& file, const Accessor& accessor) = 0;
};

}  // namespace MacConfiguration
