#pragma once

#include "ScopedConfigHome.h"

#include "ManifestFixture.h"
#include "SealSigning.h"

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Key pairs made for one test and a configuration that pins their public halves.
struct TestKeys {
    PellixSealing::Key application = PellixSealing::generateKey();
    PellixSealing::Key release = PellixSealing::generateKey();

    // testConfiguration() with the application key pinned for signing, the release key for releases.
    OrvelAppUpdater::OrvelUpdateConfiguration configuration() const;
};

// What a fixture bundle holds and how it is sealed; every field starts as a good release.
struct BundleSpec {
    QJsonObject info{{"CFBundleIdentifier", "com.corvane.zintor"},
                     {"CFBundleShortVersionString", "1.4"},
                     {"CFBundleVersion", "27"},
                     {"CFBundleExecutable", "bin/Pellix"}};
    std::string sealIdentifier = "com.corvane.zintor";
    std::string sealTeam = "PLX7K2M9QD";
    std::string sealVersion = "1.4";
    qint64 sealBuild = 27;
    std::string executable = "#!/bin/sh\nexit 0\n";  // contents of bin/Pellix
};

// Writes a bundle folder: Info.json, bin/Pellix (mode 0755), share/notes.txt, share/tool
// (0755) and share/current, a link to notes.txt.
void writeBundle(const std::filesystem::path& bundle, const BundleSpec& spec = {});
// Seals it as spec says, with the test keys.
void sealBundle(const std::filesystem::path& bundle, const TestKeys& keys, const BundleSpec& spec = {});

// One zip entry as a fixture writes it.
struct ZipEntry {
    enum class Type { file, directory, symlink };
    std::string path;
    Type type = Type::file;
    int mode = 0644;
    std::string data;  // a file's contents or a link's target
    bool streamed = false;  // written with no declared size
};
QByteArray zipEntries(const std::vector<ZipEntry>& entries);
// Every item below folder, named relative to it, with its mode; links as links. Each entry
// passes through adjust, when given, before it is written.
QByteArray zipTree(const std::filesystem::path& folder, const std::function<void(ZipEntry&)>& adjust = {});
// The zip with the file type of its index-th entry changed in the central directory (where
// the reader takes it from), for the types no writer produces.
QByteArray withEntryType(QByteArray zip, int index, int fileType);

// A manifest announcing the archive as release 1.4 (27).
OrvelAppUpdater::OrvelUpdateManifest manifestFor(const QByteArray& archive, const QString& version = "1.4",
                                                 qint64 build = 27);
QString sha256Hex(const QByteArray& bytes);

// A sealed good release, zipped, with what it took to make it.
struct ReleaseArchive {
    QTemporaryDir source;
    QByteArray zip;
};
// Builds a bundle named `name` in a temporary folder, lets `change` alter it after sealing, zips it.
void makeRelease(ReleaseArchive& release, const TestKeys& keys, const BundleSpec& spec = {},
                 const std::function<void(const std::filesystem::path& bundle)>& change = {},
                 const std::string& name = "Pellix.app");

// Points XDG_CACHE_HOME at a fresh temporary folder for one test and puts it back after.
class ScopedCacheHome : public ScopedXdgHome {
public:
    ScopedCacheHome() : ScopedXdgHome("XDG_CACHE_HOME") {}

    std::filesystem::path path() const { return ScopedXdgHome::path().toStdString(); }
    // The staging folders that exist now.
    std::vector<std::filesystem::path> stagingFolders() const;
};
