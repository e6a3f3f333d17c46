// Arbitrary bytes through the manifest decoder and, decoded or not, the policy.
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>
#include <OrvelAppUpdater/OrvelUpdatePolicy.h>

#include "ManifestFixture.h"

#include <cstddef>
#include <cstdint>

using namespace OrvelAppUpdater;

namespace {

const OrvelUpdateConfiguration& configuration()
{
    static const OrvelUpdateConfiguration value = testConfiguration();
    return value;
}

void exercise(const OrvelUpdateManifest& manifest)
{
    (void)OrvelUpdatePolicy::validate(manifest, configuration());
    (void)OrvelUpdatePolicy::isNewer(manifest, 1);
    for (const char* language : {"en", "zh-Hans", "zh_TW", "fr"}) {
        (void)manifest.localizedReleaseNotes(QStringList{QString::fromLatin1(language)});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        exercise(OrvelUpdateManifest::decode(bytes));
    } catch (const OrvelUpdateManifestDecodingError&) {}
    // The same bytes as a download address and a digest, so the URL and checksum rules see
    // text that no JSON framing has to reach first.
    const qsizetype half = bytes.size() / 2;
    OrvelUpdateManifest raw{1,
                            QStringLiteral("pellix"),
                            QStringLiteral("1.0"),
                            2,
                            QString::fromUtf8(bytes.left(half)),
                            QString::fromUtf8(bytes.mid(half)),
                            std::nullopt,
                            std::nullopt};
    exercise(raw);
    return 0;
}
