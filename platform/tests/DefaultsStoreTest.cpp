/*
 * Runs the JSON settings store against real files in temporary folders, and also checks lenient
 * boolean reading and how the configuration and cache folders are found. Tests change values
 * through the store or straight on disk, then look from the other side: the file as parsed by
 * fileContent, or what the store answers when asked again. Warnings are caught by a process-wide
 * Qt message handler, so a capture has to exist before the store call it observes. Tests with a
 * second process start DEFAULTS_WRITER and hold it on standard input until everything is in place.
 */
#include "ScopedConfigHome.h"
#include "TestFiles.h"

#include <platform/JsonDefaultsStore.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/StandardDefaults.h>
#include <platform/XdgPaths.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "UnprivilegedUser.h"

#include <array>
#include <functional>
#include <mutex>

#include <poll.h>
#include <sys/inotify.h>

#include <unistd.h>

namespace {

// A file that cannot be opened fails the test without ending it: the empty bytes then parse to an
// empty object, so the caller's own checks fail as well.
QJsonObject fileContent(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// A failed ASSERT leaves this helper only; the calling test is marked as failed but goes on with
// its next line.
void writeFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(writeTestFile(path, content));
}

// The warnings logged while it lives, each as "category: message".
class CapturedWarnings {
public:
    // The previous handler is kept for the destructor but is not called meanwhile, so messages
    // logged during a capture don't reach the usual output. That is why the tests print text()
    // when a check fails.
    CapturedWarnings() { previous_ = qInstallMessageHandler(&CapturedWarnings::capture); }
    ~CapturedWarnings()
    {
        // The handler goes back before the list is emptied, so that a message logged afterwards
        // doesn't end up in the list the next capture starts with.
        qInstallMessageHandler(previous_);
        captured().clear();
    }
    bool contains(const QString& part) const { return text().contains(part); }
    QString text() const
    {
        // Qt calls the handler on whichever thread logs, so reading the list takes the same lock
        // as appending to it.
        const std::lock_guard lock(mutex());
        return captured().join(u'\n');
    }

private:
    // Qt takes a plain function pointer without a context argument, so this has to be static and
    // reach its list through a static function. All captures therefore share one list, and two
    // alive at once would mix their messages.
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Other message types are dropped, so a critical or debug message never satisfies
        // contains().
        if (type == QtWarningMsg) {
            const std::lock_guard lock(mutex());
            captured().append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
        }
    }
    static QStringList& captured()
    {
        static QStringList messages;
        return messages;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    QtMessageHandler previous_;
};

}  // namespace

TEST(JsonDefaultsStore, KeepsTheKindOfEveryValueInTheFile)
{
    QTemporaryDir folder;
    // The test doesn't create "nested", so the first setValue can only succeed if the store makes
    // the missing folder itself.
    const QString path = folder.filePath(QStringLiteral("nested/settings.json"));
    platform::JsonDefaultsStore store(path);
    store.setValue(QStringLiteral("switchingEnabled"), false);
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    // The dot has no meaning in the file: this is a flat key that stands beside "appearance",
    // which already holds a string and could not also be an object.
    store.setValue(QStringLiteral("appearance.accentPalette"), QStringLiteral("ocean"));
    store.setValue(QStringLiteral("count"), 3);
    store.setValue(QStringLiteral("gone"), true);
    store.remove(QStringLiteral("gone"));

    // Written at once, without waiting for the object to go away.
    const QJsonObject json = fileContent(path);
    // The kind is checked by itself because toBool() also answers false for a missing key or a
    // string, so the next check alone would prove little.
    EXPECT_TRUE(json.value(u"switchingEnabled").isBool());
    EXPECT_FALSE(json.value(u"switchingEnabled").toBool());
    EXPECT_EQ(json.value(u"appearance").toString(), u"dark");
    EXPECT_EQ(json.value(u"appearance.accentPalette").toString(), u"ocean");
    EXPECT_EQ(json.value(u"count").toDouble(), 3.0);
    EXPECT_FALSE(json.contains(u"gone"));
}

TEST(JsonDefaultsStore, ReadsAFileWithValuesOfAnyKind)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    writeFile(path, R"({"switchingEnabled": "false", "showsMenuBarIcon": true, "appearance": 3, "empty": null})");

    const platform::JsonDefaultsStore store(path);
    // object() hands out the stored kind as it is: the text "false" stays a string here, and
    // turning it into a boolean is left to boolean().
    EXPECT_EQ(store.object(QStringLiteral("switchingEnabled")).typeId(), QMetaType::QString);
    EXPECT_EQ(store.object(QStringLiteral("showsMenuBarIcon")).typeId(), QMetaType::Bool);
    EXPECT_EQ(store.object(QStringLiteral("appearance")).toInt(), 3);
    // toInt() would also succeed on the text "3", so this rules out a string without fixing which
    // numeric type the store picks.
    EXPECT_NE(store.object(QStringLiteral("appearance")).typeId(), QMetaType::QString);
    EXPECT_FALSE(store.object(QStringLiteral("missing")).isValid());
    EXPECT_NE(store.object(QStringLiteral("empty")).typeId(), QMetaType::Bool);
}

TEST(JsonDefaultsStore, TwoProcessesNeverUndoEachOthersChanges)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Pellix/com.corvane.zintor.json"));
    constexpr int writesEach = 200;
    const std::array<QString, 2> keys{QStringLiteral("first"), QStringLiteral("second")};

    std::array<QProcess, 2> writers;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        // Lets the writer's own message about a reverted key show up in the test output.
        writers[i].setProcessChannelMode(QProcess::ForwardedChannels);
        writers[i].start(QStringLiteral(DEFAULTS_WRITER), {path, keys[i], QString::number(writesEach)});
        ASSERT_TRUE(writers[i].waitForStarted(10'000));
    }
    // Each writer blocks reading a line before its first change. Releasing them only after both
    // have started makes their writes overlap instead of running one after the other.
    for (QProcess& writer : writers) {
        writer.write("go\n");
        writer.closeWriteChannel();
    }
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(120'000));
        // An exit code means something only after a normal exit, so a crash has to be ruled out
        // first.
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
        // 3: a change of one writer was reverted by the other's next write.
        EXPECT_EQ(writer.exitCode(), 0);
    }

    const QJsonObject json = fileContent(path);
    // Each writer leaves its own key plus one numbered key per round: 2 * (200 + 1) = 402 entries.
    // A smaller number means that one process wrote the file without the other's additions.
    EXPECT_EQ(json.size(), 2 * (writesEach + 1));
    for (const QString& key : keys) {
        // The last round is i = 199, padded to four digits, so both keys must end at "v0199".
        EXPECT_EQ(json.value(key).toString(), QStringLiteral("v%1").arg(writesEach - 1, 4, 10, QLatin1Char('0')));
        for (int i = 0; i < writesEach; ++i) {
            const QString numbered = key + u'.' + QString::number(i);
            // The default of -1 matters for i = 0, where a missing key would otherwise read as the
            // expected 0.
            EXPECT_EQ(json.value(numbered).toInt(-1), i) << numbered.toStdString();
        }
    }
}

namespace {

// Waits until somebody closes the watched file after reading it.
bool closedAfterReading(int inotify, std::chrono::milliseconds deadline)
{
    pollfd ready{inotify, POLLIN, 0};
    // Zero means the deadline passed and -1 an error; both count as the file not having been read.
    if (::poll(&ready, 1, static_cast<int>(deadline.count())) != 1) {
        return false;
    }
    // The kernel fills the buffer with inotify_event records, hence the alignment. Their content
    // isn't examined, since the watch was set for one kind of event; reading merely confirms that
    // something arrived.
    alignas(inotify_event) char buffer[4096];
    return ::read(inotify, buffer, sizeof buffer) > 0;
}

}  // namespace

TEST(JsonDefaultsStore, AFileCaughtInAnotherProgramsRewriteKeepsItsKeys)
{
    const QByteArray userFile = R"({"addedByTheUser": "kept", "switchingEnabled": true})";
    struct Case {
        const char* label;
        QByteArray before;  // what the writer finds: the rest comes once it has read it
    };
    // The second case stops after {"addedByTheUser": " (20 bytes), just inside the opened string,
    // so the writer meets text that is not yet valid JSON. The first case leaves it an empty file.
    for (const Case& c : {Case{"just truncated", ""}, Case{"half written", userFile.left(20)}}) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("com.corvane.zintor.json"));
        writeFile(path, userFile);
        const int watch = ::inotify_init1(IN_CLOEXEC);
        // IN_CLOSE_NOWRITE fires when a descriptor opened only for reading is closed. The test's
        // own write-only descriptor doesn't cause it, so the event comes from the writer having
        // looked at the file.
        ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_CLOSE_NOWRITE), 0);

        // The other program rewrites the file in place: truncates it, then writes it again.
        const int rewrite = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(rewrite, 0);
        ASSERT_EQ(::write(rewrite, c.before.constData(), c.before.size()), c.before.size());
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedChannels);
        writer.start(QStringLiteral(DEFAULTS_WRITER), {path, QStringLiteral("appearance"), QStringLiteral("1")});
        ASSERT_TRUE(writer.waitForStarted(10'000));
        writer.write("go\n");
        // QProcess buffers what is written to it, and the poll() below doesn't drive Qt. The line
        // has to be in the pipe before that wait, or the writer would never start.
        ASSERT_TRUE(writer.waitForBytesWritten(10'000));
        writer.closeWriteChannel();
        // The order is the point of the test: the rest of the file is written only once the writer
        // has seen the short version. Finishing earlier would let it read a complete file and
        // prove nothing.
        ASSERT_TRUE(closedAfterReading(watch, std::chrono::seconds(10))) << "the writer never read the file";
        // The descriptor still stands right behind the part already written, so adding the
        // remainder gives exactly userFile again.
        const QByteArray rest = userFile.mid(c.before.size());
        ASSERT_EQ(::write(rewrite, rest.constData(), rest.size()), rest.size());
        ::close(rewrite);
        ::close(watch);

        ASSERT_TRUE(writer.waitForFinished(30'000));
        EXPECT_EQ(writer.exitCode(), 0);
        const QJsonObject json = fileContent(path);
        EXPECT_EQ(json.value(u"addedByTheUser").toString(), u"kept");
        // The writer ran with a count of 1, so its only version is number 0.
        EXPECT_EQ(json.value(u"appearance").toString(), u"v0000");
        // The incomplete state must not be taken for damage, which would have moved the user's
        // file aside.
        EXPECT_TRUE(QDir(folder.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    }
}

TEST(JsonDefaultsStore, AWriteTheFileRefusesAnswersFalseAndLeavesItAsItWas)
{
    // Permission bits don't hold root back, so the unreadable and read-only cases would store
    // their value after all.
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    const QByteArray stored = R"({"switchingEnabled": true})";
    struct Case {
        const char* label;
        std::function<void(const QString& path)> prepare;
        // What trySetValue should answer; a warning is expected exactly when this is false.
        bool stores;
    };
    const Case cases[] = {
        {"a plain file", [&](const QString& path) { writeFile(path, stored); }, true},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, false},
        {"a FIFO", [](const QString& path) { ASSERT_TRUE(makeFifo(path)); }, false},
        {"a link to /dev/zero",
         [](const QString& path) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
             // /dev/zero never reaches an end, so reading everything behind this link would not
             // finish.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
         },
         false},
        {"unreadable",
         [&](const QString& path) {
             writeFile(path, stored);
             // Writing alone is still allowed here. Storing must fail all the same, because the
             // other keys in the file cannot be read and would be lost.
             ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
         },
         false},
        {"in a read-only folder",
         [&](const QString& path) {
             writeFile(path, stored);
             // The file itself keeps its permissions; what the folder refuses is creating,
             // renaming or removing entries in it.
             ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Pellix/com.corvane.zintor.json"));
        c.prepare(path);
        const QFileInfo before(path);
        const CapturedWarnings warnings;
        EXPECT_TRUE(returnsWithoutBlocking(path, [&] {
            platform::JsonDefaultsStore store(path);
            EXPECT_EQ(store.trySetValue(QStringLiteral("switchingEnabled"), false), c.stores);
        }));
        EXPECT_EQ(warnings.contains(QStringLiteral("pellix.settings: Setting switchingEnabled not saved")), !c.stores)
            << warnings.text().toStdString();
        if (!c.stores) {
            const QFileInfo after(path);
            EXPECT_EQ(after.lastModified(), before.lastModified());
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
        }
        // Gives the folder its write permission back, without which QTemporaryDir could not delete
        // what is inside.
        QFile::setPermissions(QFileInfo(path).path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(JsonDefaultsStore, AChangeThatKeepsSizeAndTimeIsNeitherMissedNorUndone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    platform::JsonDefaultsStore store(path);
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    EXPECT_EQ(store.object(QStringLiteral("appearance")).toString(), u"dark");

    // Another program changes the value to one of the same length, and the file system's
    // coarse clock leaves the modification time as it was.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QByteArray changed;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Both words have four letters, so the file keeps its size to the byte.
        changed = file.readAll().replace("\"dark\"", "\"atom\"");
    }
    writeFile(path, changed);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts the modification time back to the nanosecond, so that neither size nor time gives the
    // change away.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);

    // The same store object has already answered "dark", so an answer held back from that earlier
    // read would show here.
    EXPECT_EQ(store.object(QStringLiteral("appearance")).toString(), u"atom");
    store.setValue(QStringLiteral("switchingEnabled"), false);
    // Writing another key must start from the file's present content; merging into a remembered
    // copy would bring "dark" back.
    EXPECT_EQ(fileContent(path).value(u"appearance").toString(), u"atom");
    // With true as the default, a key that was never written fails the check instead of passing as
    // false.
    EXPECT_FALSE(fileContent(path).value(u"switchingEnabled").toBool(true));
}

TEST(JsonDefaultsStore, ADamagedFileIsKeptAsideBeforeAFreshOneIsWritten)
{
    // Well-formed JSON whose size alone makes it count as damaged: 13 + 4194304 + 2 bytes, 15 more
    // than 4 MiB.
    QByteArray oversized = "{\"padding\": \"";
    oversized += QByteArray(4 * 1024 * 1024, 'x');
    oversized += "\"}";
    // Three ways to be unusable: text that breaks off, valid JSON whose top level is an array
    // rather than an object, and a file that is too large.
    for (const QByteArray& damaged : {QByteArray("{\"switchingEnabled\": tru"), QByteArray("[1, 2]"), oversized}) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("com.corvane.zintor.json"));
        writeFile(path, damaged);
        const CapturedWarnings warnings;
        platform::JsonDefaultsStore store(path);
        EXPECT_FALSE(store.object(QStringLiteral("switchingEnabled")).isValid());
        store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));

        // Comparing the whole object shows that the new file starts empty and takes over nothing
        // from the damaged one.
        EXPECT_EQ(fileContent(path), (QJsonObject{{QStringLiteral("appearance"), QStringLiteral("dark")}}));
        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("com.corvane.zintor.json.damaged-*")});
        ASSERT_EQ(aside.size(), 1) << damaged.left(40).toStdString();
        // Anchored at both ends, so the first copy carries only the time stamp, with nothing added
        // to tell it from others.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^com\\.corvane\\.zintor\\.json\\.damaged-\\d{8}T\\d{6}Z$"))
                        .match(aside.first())
                        .hasMatch())
            << aside.first().toStdString();
        QFile kept(folder.filePath(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        // The warning has to name the copy, as that is how a user learns where the old settings
        // went.
        EXPECT_TRUE(warnings.contains(aside.first())) << warnings.text().toStdString();

        // A second damage in the same second does not replace the first one kept.
        writeFile(path, damaged);
        store.setValue(QStringLiteral("appearance"), QStringLiteral("light"));
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("com.corvane.zintor.json.damaged-*")}).size(), 2);
    }
}

TEST(JsonDefaultsStore, AFailedWriteIsReportedAndDoesNotReadBack)
{
    QTemporaryDir folder;
    // A plain file where the settings folder belongs: nothing can be written below it.
    writeFile(folder.filePath(QStringLiteral("Pellix")), "not a folder");
    {
        const CapturedWarnings warnings;
        platform::JsonDefaultsStore store(folder.filePath(QStringLiteral("Pellix/settings.json")));
        store.setValue(QStringLiteral("switchingEnabled"), false);
        // A value that didn't reach the disk must not be served from memory either, or it would
        // seem saved until the next start.
        EXPECT_FALSE(store.object(QStringLiteral("switchingEnabled")).isValid());
        EXPECT_TRUE(warnings.contains(QStringLiteral("switchingEnabled"))) << warnings.text().toStdString();
    }
}

TEST(JsonDefaultsStore, AWriteIntoAReadOnlyFolderIsReportedAndDoesNotReadBack)
{
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ReadOnly/settings.json"));
    writeFile(path, R"({"switchingEnabled": true})");
    platform::JsonDefaultsStore store(path);
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));  // the lock file exists from here on
    // Entries can no longer be created or renamed in the folder. As the lock file is already
    // there, the refusal has to be noticed at a later step than creating it.
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const CapturedWarnings warnings;
    store.setValue(QStringLiteral("switchingEnabled"), false);
    // Restored before the checks, so that the temporary folder can be removed whatever they find.
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // The file still says true, so the refused false must not be visible.
    EXPECT_EQ(store.object(QStringLiteral("switchingEnabled")).toBool(), true);
    EXPECT_TRUE(warnings.contains(QStringLiteral("switchingEnabled"))) << warnings.text().toStdString();
}

TEST(JsonDefaultsStore, AFifoAtThePathIsUnavailableAtOnce)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    ASSERT_TRUE(makeFifo(path));
    const CapturedWarnings warnings;
    // Opening a FIFO for reading normally waits for a writer, and none comes here. An ordinary
    // open in the store would hang in either of the two calls.
    EXPECT_TRUE(returnsWithoutBlocking(path, [&] {
        platform::JsonDefaultsStore store(path);
        EXPECT_FALSE(store.object(QStringLiteral("appearance")).isValid());
        store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    }));
    // Not ours to replace or move.
    EXPECT_TRUE(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    EXPECT_TRUE(warnings.contains(QStringLiteral("appearance")));
}

TEST(DefaultsStore, BooleanReadingIsLenient)
{
    struct Case {
        QVariant value;
        bool expected;
    };
    // Numbers are true when they are not zero, even -2 and 0.5. Strings are compared with accepted
    // words regardless of case rather than read as numbers, so "1" is true but "2" is not. A list
    // is false even with true inside.
    const Case cases[] = {
        {true, true},
        {false, false},
        {1, true},
        {0, false},
        {qlonglong(-2), true},
        {0.5, true},
        {0.0, false},
        {QStringLiteral("yes"), true},
        {QStringLiteral("YES"), true},
        {QStringLiteral("True"), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("2"), false},
        {QStringLiteral(""), false},
        {QVariantList{true}, false},
        {QVariant(), false},
    };
    for (const Case& c : cases) {
        platform::MemoryDefaultsStore store;
        // The invalid variant stands for a key that was never set, so nothing is stored for it.
        if (c.value.isValid()) {
            store.setValue(QStringLiteral("key"), c.value);
        }
        EXPECT_EQ(store.boolean(QStringLiteral("key")), c.expected) << c.value.toString().toStdString();
    }
}

TEST(StandardDefaults, FileFollowsTheConfigurationHome)
{
    const ScopedConfigHome configHome;
    EXPECT_EQ(platform::standardDefaultsFilePath(),
              configHome.path() + QStringLiteral("/Pellix/com.corvane.zintor.json"));

    // A relative or empty value is not a configuration home.
    const QString fallback = QDir::homePath() + QStringLiteral("/.config");
    for (const char* ignored : {"relative/config", ""}) {
        qputenv("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(platform::configHome(), fallback) << ignored;
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::configHome(), fallback);
}

TEST(XdgPaths, CacheHomeFollowsTheSameRule)
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    // qgetenv returns an empty array both for an unset and for an empty variable; this flag tells
    // them apart when restoring.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/var/tmp/cache//pellix/");
    // The doubled slash is collapsed and the trailing one removed, so paths built on the result
    // don't differ by spelling.
    EXPECT_EQ(platform::cacheHome(), QStringLiteral("/var/tmp/cache/pellix"));
    const QString fallback = QDir::homePath() + QStringLiteral("/.cache");
    for (const char* ignored : {"relative/cache", ""}) {
        qputenv("XDG_CACHE_HOME", ignored);
        EXPECT_EQ(platform::cacheHome(), fallback) << ignored;
    }
    if (wasSet) {
        qputenv("XDG_CACHE_HOME", saved);
    } else {
        qunsetenv("XDG_CACHE_HOME");
    }
}
