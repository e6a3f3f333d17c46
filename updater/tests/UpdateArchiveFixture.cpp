/*
 * Builds application bundles on disk, seals them with test keys and turns them into zip bytes and
 * manifests for updater tests. The usual path is to write a bundle, seal it, let the test alter it
 * and zip the folder around it, which makeRelease does in that order. Zipping passes through a
 * list of ZipEntry values, so a test can change entries read from disk or supply a list of its own
 * before libarchive writes them.
 */
#include "UpdateArchiveFixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <stdexcept>

#include <sys/stat.h>

namespace fs = std::filesystem;
using OrvelAppUpdater::OrvelPinnedKey;

namespace {

void writeFile(const fs::path& path, std::string_view contents, fs::perms perms = fs::perms(0644))
{
    fs::create_directories(path.parent_path());
    // The stream is a temporary that ends with this statement, so the file is flushed and closed
    // before its mode is set.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Set explicitly because the mode of a newly created file depends on the umask.
    fs::permissions(path, perms);
}

// Write callback for libarchive: target is the string handed to archive_write_open, and returning
// the full length reports the whole block as taken.
la_ssize_t appendToString(archive*, void* target, const void* buffer, size_t length)
{
    static_cast<std::string*>(target)->append(static_cast<const char*>(buffer), length);
    return static_cast<la_ssize_t>(length);
}

}  // namespace

OrvelAppUpdater::OrvelUpdateConfiguration TestKeys::configuration() const
{
    OrvelAppUpdater::OrvelUpdateConfiguration configuration = testConfiguration();
    // The byte array takes its own copy, because the string holding the raw key ends with the
    // lambda.
    const auto raw = [](EVP_PKEY* key) {
        const std::string bytes = PellixSealing::rawPublicKey(key);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    // Both entries carry the default sealTeam of BundleSpec and differ in role and key, so a
    // bundle sealed with another team matches neither.
    configuration.pinnedKeys = {
        {"PLX7K2M9QD", OrvelPinnedKey::Role::applicationSigning, raw(application.get())},
        {"PLX7K2M9QD", OrvelPinnedKey::Role::release, raw(release.get())},
    };
    return configuration;
}

void writeBundle(const fs::path& bundle, const BundleSpec& spec)
{
    writeFile(bundle / "Info.json", QJsonDocument(spec.info).toJson().toStdString());
    writeFile(bundle / "bin/Pellix", spec.executable, fs::perms(0755));
    writeFile(bundle / "share/notes.txt", "release notes\n");
    writeFile(bundle / "share/tool", "#!/bin/sh\n", fs::perms(0755));
    // The target is stored as written and resolves relative to share, so the link still works
    // after the bundle is moved or unpacked elsewhere. The call throws if the link exists, so the
    // bundle must not have been written before.
    fs::create_symlink("notes.txt", bundle / "share/current");
}

void sealBundle(const fs::path& bundle, const TestKeys& keys, const BundleSpec& spec)
{
    namespace BundleSeal = OrvelAppUpdater::BundleSeal;
    // The walk runs here, before the seal's own files are written below, so everything the
    // manifest should list must already be in the bundle. The key identifier comes from the same
    // application key that signs.
    const BundleSeal::Manifest manifest{spec.sealIdentifier,
                                        spec.sealTeam,
                                        BundleSeal::keyIdentifier(PellixSealing::rawPublicKey(keys.application.get())),
                                        spec.sealVersion,
                                        spec.sealBuild,
                                        BundleSeal::walk(bundle)};
    PellixSealing::writeManifest(bundle, manifest);
    PellixSealing::writeSignature(bundle, keys.application.get());
    PellixSealing::writeTicket(bundle, keys.release.get());
}

QByteArray zipEntries(const std::vector<ZipEntry>& entries)
{
    std::string bytes;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open(writer, &bytes, nullptr, appendToString, nullptr);
    for (const ZipEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
        switch (item.type) {
        case ZipEntry::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // A streamed entry leaves its size unset, so the writer cannot state it in advance;
            // otherwise the size must equal the bytes written below.
            if (item.streamed) {
                archive_entry_unset_size(entry);
            } else {
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
            }
            break;
        case ZipEntry::Type::directory:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case ZipEntry::Type::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.data.c_str());
            break;
        }
        // Anything but ARCHIVE_OK counts as failure, warnings included, so a fixture is not built
        // from an entry libarchive had to adjust.
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            throw std::runtime_error(archive_error_string(writer));
        }
        // Directories have no contents and a link's target already went in with the header, so
        // only files write data.
        if (item.type == ZipEntry::Type::file && !item.data.empty()) {
            archive_write_data(writer, item.data.data(), item.data.size());
        }
        archive_entry_free(entry);
    }
    // Closing writes the central directory through the callback, so bytes is complete only after
    // this call.
    archive_write_close(writer);
    archive_write_free(writer);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Reads the tree into entries first and writes them afterwards. A folder comes before its
// contents, but the order among siblings is unspecified, so tests should not rely on a fixed
// index.
QByteArray zipTree(const fs::path& folder, const std::function<void(ZipEntry&)>& adjust)
{
    std::vector<ZipEntry> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        struct stat status {};
        // lstat describes a link itself, where stat would describe its target and turn
        // share/current into a regular file.
        lstat(it->path().c_str(), &status);
        ZipEntry entry{it->path().lexically_relative(folder).generic_string(),
                       ZipEntry::Type::file,
                       static_cast<int>(status.st_mode & 07777),
                       {},
                       false};
        if (S_ISDIR(status.st_mode)) {
            entry.type = ZipEntry::Type::directory;
            // Added before adjust runs, so a callback that compares paths sees a folder as
            // "share/", not "share".
            entry.path += '/';
        } else if (S_ISLNK(status.st_mode)) {
            entry.type = ZipEntry::Type::symlink;
            entry.data = fs::read_symlink(it->path()).string();
        } else {
            std::ifstream file(it->path(), std::ios::binary);
            entry.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        if (adjust) {
            adjust(entry);
        }
        entries.push_back(std::move(entry));
    }
    return zipEntries(entries);
}

// Index counts from 0 over occurrences of the signature in the raw bytes, so entry data must not
// contain that sequence. The zip is taken by value, leaving the caller's archive unchanged.
QByteArray withEntryType(QByteArray zip, int index, int fileType)
{
    // Central directory headers start with "PK\1\2"; the external attributes at offset 38
    // carry the Unix mode in their upper half.
    qsizetype at = -1;
    for (int i = 0; i <= index; ++i) {
        at = zip.indexOf(QByteArray("PK\x01\x02", 4), at + 1);
        if (at < 0) {
            throw std::runtime_error("no such zip entry");
        }
    }
    auto* attributes = reinterpret_cast<unsigned char*>(zip.data() + at + 38);
    // The mode is little-endian and only its type bits are replaced. For a regular file 0100644
    // the bytes are A4 81; with fileType 0010000 the result is 0010644, stored as A4 11.
    const unsigned mode = (attributes[2] | (attributes[3] << 8));
    const unsigned changed = (mode & 07777) | static_cast<unsigned>(fileType);
    attributes[2] = changed & 0xff;
    attributes[3] = (changed >> 8) & 0xff;
    return zip;
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The digest is taken from the archive as passed, so a test that alters the zip afterwards gets a
// manifest that no longer matches it.
OrvelAppUpdater::OrvelUpdateManifest manifestFor(const QByteArray& archive, const QString& version, qint64 build)
{
    return {1, "pellix", version, build, "https://download.pellix.example/Pellix.zip", sha256Hex(archive), {}, {}};
}

void makeRelease(ReleaseArchive& release, const TestKeys& keys, const BundleSpec& spec,
                 const std::function<void(const fs::path&)>& change, const std::string& name)
{
    const fs::path root = release.source.path().toStdString();
    const fs::path bundle = root / name;
    writeBundle(bundle, spec);
    sealBundle(bundle, keys, spec);
    // Runs after sealing, so the seal still describes the bundle as it was before the change.
    if (change) {
        change(bundle);
    }
    // Zips the parent folder, so entry paths start with the bundle name, as in
    // "Pellix.app/Info.json". Anything else in the folder is zipped too, so each release should be
    // made once.
    release.zip = zipTree(root);
}

// Gives an empty list when the updates folder does not exist yet, and otherwise lists every direct
// entry without checking that it is a folder.
std::vector<fs::path> ScopedCacheHome::stagingFolders() const
{
    std::vector<fs::path> folders;
    const fs::path updates = path() / "pellix-updates";
    if (fs::exists(updates)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(updates)) {
            folders.push_back(entry.path());
        }
    }
    return folders;
}
