// Arbitrary bytes as a bundle's seal manifest: whatever parses must be canonical text.
#include <OrvelAppUpdater/BundleSeal.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto manifest = OrvelAppUpdater::BundleSeal::Manifest::parse(text)) {
        if (manifest->encode() != text) {
            std::abort();
        }
    }
    return 0;
}
