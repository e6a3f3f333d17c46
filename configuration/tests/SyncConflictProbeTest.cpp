/*
 * Settles which names count as conflict copies of a file, first by comparing names alone and then
 * by listing a real folder. The name rule takes the file and a candidate, and the listing must
 * return just the matching neighbours.
 */
#include <MacConfiguration/SyncConflictProbe.h>

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

using namespace MacConfiguration;
using namespace MacConfiguration::testing;

TEST(SyncConflictProbe, KnowsTheSyncClientsConflictCopies)
{
    struct Case {
        const char* file;
        const char* candidate;
        bool isConflictCopy;
    };
    // The part before the extension must match from its first letter, so "myconfig" is refused,
    // and the extension must be the same, so ".txt" is too. Something must follow the marker:
    // "config.sync-conflict-.json" has nothing there. Without an extension, as in "settings", the
    // name just ends after the marker.
    const Case cases[] = {
        {"config.json", "config.sync-conflict-20240101-120000-ABCDEFG.json", true},
        {"config.json", "config (conflicted copy 2024-01-01 120000).json", true},
        {"config.json", "config (Jane's conflicted copy 2024-01-01).json", true},
        {"config.json", "config (Jane's MacBook's conflicted copy 2024-01-01).json", true},
        {"settings", "settings.sync-conflict-20240101-120000-ABCDEFG", true},
        {"config.json", "config.json", false},
        {"config.json", "config.json.bak", false},
        {"config.json", "other.sync-conflict-20240101-120000-ABCDEFG.json", false},
        {"config.json", "config.sync-conflict-20240101-120000-ABCDEFG.txt", false},
        {"config.json", "config.sync-conflict-.json", false},
        {"config.json", "config (copy 2).json", false},
        {"config.json", "myconfig (conflicted copy 2024-01-01).json", false},
        {"config.json", ".config.json.k3j4h5g6f7.tmp", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncConflictProbe::isConflictCopyName(c.file, c.candidate), c.isConflictCopy) << c.candidate;
    }
}

TEST(SyncConflictProbe, ListsTheCopiesBesideTheFile)
{
    TemporaryFolder folder;
    writeFile(folder / "config.json", "{}");
    writeFile(folder / "notes.txt", "");
    writeFile(folder / "config (conflicted copy 2024-01-01 120000).json", "{}");
    SyncConflictProbe probe;

    // The result holds full paths, not bare names, and leaves out config.json itself.
    EXPECT_EQ(probe.unresolvedConflictVersions(folder / "config.json"),
              std::vector<std::filesystem::path>{folder / "config (conflicted copy 2024-01-01 120000).json"});
    EXPECT_TRUE(probe.unresolvedConflictVersions(folder / "notes.txt").empty());
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(probe.unresolvedConflictVersions(folder / "missing" / "config.json").empty());
}
