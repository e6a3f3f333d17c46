/*
 * Drives the XDG autostart login item against a temporary configuration folder and reads back the
 * desktop entry it writes there. The tests either let the item register itself or put an entry of
 * their own at its path, then compare the reported status. To show that a registered entry really
 * starts the program, execArguments decodes its Exec line, and runWithoutShell starts the result
 * and collects what the probe program prints. The configuration folder has to be redirected before
 * an entry is read or written, because the entry path follows it.
 */
#include "ScopedConfigHome.h"
#include "TestFiles.h"

#include "UnprivilegedUser.h"

#include <platform/XdgAutostartLoginItem.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::LoginItemStatus;
using platform::XdgAutostartLoginItem;

namespace {

// The Exec key of an entry, decoded the way a session starts it: string escapes first, then
// the quoting rules, then "%%" as a literal percent sign.
QStringList execArguments(const QByteArray& entry)
{
    // The last line starting with "Exec=" wins, since a later one overwrites the value. Without
    // such a line the text stays empty and so does the resulting list.
    QString exec;
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec=")) {
            exec = QString::fromUtf8(line.mid(5));
        }
    }
    // First pass, over the value as stored in the file. A dollar sign quoted as \\$ in the file
    // becomes \$ here and a plain $ in the second pass. A backslash at the very end has nothing to
    // escape and is kept.
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            unescaped += next == u's'   ? QChar(u' ')
                         : next == u'n' ? QChar(u'\n')
                         : next == u't' ? QChar(u'\t')
                         : next == u'r' ? QChar(u'\r')
                                        : next;
        } else {
            unescaped += exec[i];
        }
    }
    QStringList arguments;
    QString current;
    // Tells an empty quoted argument from no argument at all: "" sets this flag and yields an
    // empty string, while two spaces in a row yield nothing.
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            // Inside quotes a backslash escapes just these four characters: the double quote, the
            // backtick, the dollar sign and the backslash. Before another character it stays in
            // the argument as it is.
            if (c == u'\\' && i + 1 < unescaped.size() && QStringLiteral("\"`$\\").contains(unescaped[i + 1])) {
                current += unescaped[++i];
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u' ') {
            if (inArgument) {
                arguments.append(current);
            }
            current.clear();
            inArgument = false;
        } else {
            inArgument = true;
            if (c == u'"') {
                quoted = true;
            } else {
                current += c;
            }
        }
    }
    // The last argument is ended by the end of the text, not by a space, so it still has to be
    // added.
    if (inArgument) {
        arguments.append(current);
    }
    // Percent signs are decoded after splitting, on finished arguments: 100%% becomes 100%. Field
    // codes such as %u are not expanded here.
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

// A file that cannot be opened gives the same empty array as an empty file, so callers check the
// contents they expect.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed write is recorded and leaves this helper,
// but the calling test goes on.
void writeEntry(const QByteArray& content)
{
    ASSERT_TRUE(writeTestFile(XdgAutostartLoginItem::entryFilePath(), content));
}

// The folder has to exist before the copy, and QFile::copy refuses to overwrite, so the target
// must be a new path. The permissions are set explicitly so that the copy can be executed by its
// owner.
bool copyExecutable(const QString& from, const QString& to)
{
    return QDir().mkpath(QFileInfo(to).path()) && QFile::copy(from, to) &&
           QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Runs a command the way a session starts an entry's Exec line: execvp, no shell. Answers its
// standard output; a command still running after ten seconds is killed.
QByteArray runWithoutShell(const QStringList& arguments)
{
    // Owns the encoded bytes that argv points into, so it must outlive the spawn and is filled
    // completely before the first pointer is taken. The list needs at least one argument, because
    // argv[0] names the program.
    std::vector<QByteArray> encoded;
    for (const QString& argument : arguments) {
        encoded.push_back(QFile::encodeName(argument));
    }
    std::vector<char*> argv;
    for (QByteArray& argument : encoded) {
        argv.push_back(argument.data());
    }
    // The spawn call finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    int output[2];
    // Both ends close themselves when the child executes its program. The copy that dup2 makes on
    // standard output does not inherit that flag, so it is the child's one remaining hold on the
    // pipe.
    if (::pipe2(output, O_CLOEXEC) != 0) {
        return "pipe failed";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t pid = -1;
    // Returns the error number directly instead of setting errno, which is why the result is kept
    // for strerror below.
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The write end is closed in the parent as well. As long as it stayed open here, read() would
    // not report the end of the data after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    QByteArray text;
    // One deadline covers the whole run. The time left is computed anew in each round, so a child
    // that keeps printing cannot extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (spawned == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd fd{output[0], POLLIN, 0};
        // The time left is tested before poll() sees it, because a negative timeout would make
        // poll() wait without limit. A poll that fails ends the run in the same way as one that
        // times out.
        if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            ::kill(pid, SIGKILL);
            text += "(timed out)";
            break;
        }
        char buffer[256];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        // Zero means that the writing side is closed, which is the normal end of the loop.
        if (n <= 0) {
            break;
        }
        text.append(buffer, n);
    }
    ::close(output[0]);
    // No child exists after a failed spawn, so there is nothing to wait for. The text returned
    // instead makes the caller's comparison fail with the reason in it.
    if (spawned != 0) {
        return "not started: " + QByteArray(std::strerror(spawned));
    }
    // Collects the child, killed or not, so that no zombie is left. Its exit status does not enter
    // the answer.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return text;
}

}  // namespace

TEST(XdgAutostartLoginItem, EntryStartsTheExecutableAtAnyPathWithTheLoginMark)
{
    // Comes first so that the entry goes to a temporary folder and the autostart folder of the
    // user running the test stays untouched.
    const ScopedConfigHome configHome;
    QTemporaryDir apps;
    // A space separates arguments, the double quote, backtick, dollar sign and backslash need
    // escaping within quotes, and a percent sign introduces a field code. The last words check
    // that non-ASCII text survives the trip through the file.
    const QString folder =
        apps.filePath(QStringLiteral("My Apps \"q\" 'single' $HOME 100% `id` back\\slash Ünïcødé 漢字"));
    const QString executable = folder + QStringLiteral("/Pellix=1 %u");
    ASSERT_TRUE(copyExecutable(QStringLiteral(LOGIN_LAUNCH_PROBE), executable));

    XdgAutostartLoginItem item(executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // An empty optional means success, for unregisterItem as well.
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(XdgAutostartLoginItem::entryFilePath(),
              configHome.path() + QStringLiteral("/autostart/com.corvane.zintor.desktop"));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    const QByteArray entry = readAll(XdgAutostartLoginItem::entryFilePath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // Decoding must give back the exact path as first argument. The probe then prints "login 0":
    // the mark was present, and nothing but the program name remained once it was taken.
    const QStringList arguments = execArguments(entry);
    ASSERT_FALSE(arguments.isEmpty());
    EXPECT_EQ(arguments.first(), executable);
    // Started, and it knows it was the login item that started it.
    EXPECT_EQ(runWithoutShell(arguments), "login 0\n");

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::entryFilePath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    // Removing an entry that is already gone counts as success.
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

TEST(XdgAutostartLoginItem, TheLoginMarkIsTakenOnlyWhereTheEntryPutsIt)
{
    struct Case {
        QStringList arguments;
        bool login;
        QStringList left;
    };
    const QString mark = QString::fromLatin1(platform::launchedAsLoginItemArgument);
    // The mark counts directly after the program name and is removed there. Behind another
    // argument, or in the place of the program name, it is left alone and the list stays
    // unchanged, as does an empty list.
    const Case cases[] = {
        {{QStringLiteral("pellix"), mark}, true, {QStringLiteral("pellix")}},
        {{QStringLiteral("pellix"), mark, QStringLiteral("--preview")},
         true,
         {QStringLiteral("pellix"), QStringLiteral("--preview")}},
        {{QStringLiteral("pellix"), QStringLiteral("--preview"), mark},
         false,
         {QStringLiteral("pellix"), QStringLiteral("--preview"), mark}},
        {{mark}, false, {mark}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        // A copy, because takeLoginLaunchMark changes the list it is given.
        QStringList arguments = c.arguments;
        EXPECT_EQ(platform::takeLoginLaunchMark(arguments), c.login) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(arguments, c.left);
    }
    // A launch the user made says so.
    EXPECT_EQ(runWithoutShell({QStringLiteral(LOGIN_LAUNCH_PROBE)}), "user 0\n");
}

TEST(XdgAutostartLoginItem, StatusIsOnOnlyForAnEntryThatStartsThisExecutable)
{
    QTemporaryDir apps;
    const QString executable = apps.filePath(QStringLiteral("Pellix.app/bin/Pellix"));
    const QString older = apps.filePath(QStringLiteral("Old/Pellix.app/bin/Pellix"));
    const QString link = apps.filePath(QStringLiteral("pellix-link"));
    // Both copies hold the same bytes, so the cases below can tell them apart by path alone.
    ASSERT_TRUE(copyExecutable(QStringLiteral(LOGIN_LAUNCH_PROBE), executable));
    ASSERT_TRUE(copyExecutable(QStringLiteral(LOGIN_LAUNCH_PROBE), older));
    ASSERT_TRUE(QFile::link(executable, link));
    const QByteArray head = "[Desktop Entry]\nType=Application\nName=Pellix\n";
    // Builds the Exec line by hand, with the path quoted by the platform's own function, so that
    // the entries do not depend on registerItem.
    const auto exec = [](const QString& path) {
        return "Exec=" + platform::desktopEntryExecArgument(path).toUtf8() + " --launched-as-login-item\n";
    };
    struct Case {
        const char* what;
        QByteArray entry;
        LoginItemStatus expected;
    };
    // An entry that exists can still count as not registered: it must start this executable
    // directly and must not be switched off. A link is followed to its target, whereas env as the
    // first word is a different program. Hidden is recognised with spaces around the equals sign
    // and a carriage return at the end, but has no effect in the group of a desktop action.
    const Case cases[] = {
        {"this executable", head + exec(executable), LoginItemStatus::enabled},
        {"a link to it", head + exec(link), LoginItemStatus::enabled},
        {"an older copy", head + exec(older), LoginItemStatus::notRegistered},
        {"a moved bundle", head + exec(apps.filePath(QStringLiteral("Gone/Pellix"))), LoginItemStatus::notRegistered},
        {"through env", head + "Exec=env A=1 " + platform::desktopEntryExecArgument(executable).toUtf8() + '\n',
         LoginItemStatus::notRegistered},
        {"hidden", head + exec(executable) + "Hidden=true\n", LoginItemStatus::notRegistered},
        {"hidden, spaced", head + exec(executable) + "Hidden = true\r\n", LoginItemStatus::notRegistered},
        {"switched off", head + exec(executable) + "X-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"switched on", head + exec(executable) + "Hidden=false\nX-GNOME-Autostart-enabled=true\n",
         LoginItemStatus::enabled},
        {"hidden action only", head + exec(executable) + "[Desktop Action quit]\nHidden=true\n",
         LoginItemStatus::enabled},
        {"no Exec", head, LoginItemStatus::notRegistered},
        {"empty", "", LoginItemStatus::notRegistered},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so no entry is left over from the one before.
        const ScopedConfigHome configHome;
        writeEntry(c.entry);
        EXPECT_EQ(XdgAutostartLoginItem(executable).status(), c.expected) << c.what;
    }

    // Turning it on replaces an entry that starts something else.
    const ScopedConfigHome configHome;
    writeEntry(head + exec(older));
    XdgAutostartLoginItem item(executable);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // Both items share one entry path, so registering the one turns the other off.
    EXPECT_EQ(XdgAutostartLoginItem(older).status(), LoginItemStatus::notRegistered);
}

// The status is asked every two seconds and read again only when the entry changed: every
// change another program makes to it, in place or by replacing it, is seen at the next ask.
TEST(XdgAutostartLoginItem, StatusFollowsEveryChangeOfTheEntry)
{
    QTemporaryDir apps;
    const QString executable = apps.filePath(QStringLiteral("Pellix.app/bin/Pellix"));
    ASSERT_TRUE(copyExecutable(QStringLiteral(LOGIN_LAUNCH_PROBE), executable));
    const ScopedConfigHome configHome;
    XdgAutostartLoginItem item(executable);
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // Asked again with the entry unchanged, the answer has to stay the same.
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    {
        // The inner block closes the file, which flushes the appended line before the status is
        // asked.
        QFile entry(XdgAutostartLoginItem::entryFilePath());
        ASSERT_TRUE(entry.open(QIODevice::Append));
        entry.write("Hidden=true\n");
    }
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << "edited in place";
    // Dropping the appended line restores the entry as registerItem wrote it.
    const QByteArray original = readAll(XdgAutostartLoginItem::entryFilePath()).replace("Hidden=true\n", "");
    writeEntry(original);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled) << "replaced";
    ASSERT_TRUE(QFile::remove(XdgAutostartLoginItem::entryFilePath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered) << "removed";
}

TEST(XdgAutostartLoginItem, AFifoAtTheEntryPathIsAnsweredAtOnce)
{
    const ScopedConfigHome configHome;
    ASSERT_TRUE(makeFifo(XdgAutostartLoginItem::entryFilePath()));
    // Opening a FIFO for reading normally blocks until a writer comes. The status is therefore
    // asked on a second thread, and a call that hangs becomes a failed expectation.
    EXPECT_TRUE(returnsWithoutBlocking(XdgAutostartLoginItem::entryFilePath(), [] {
        EXPECT_EQ(XdgAutostartLoginItem(QStringLiteral("/usr/bin/pellix")).status(), LoginItemStatus::notRegistered);
    }));
}

TEST(XdgAutostartLoginItem, UnresolvedExecutableIsNotFound)
{
    const ScopedConfigHome configHome;
    // With an entry in place, the result below must come from the empty executable path and not
    // from a missing entry.
    writeEntry("[Desktop Entry]\n");
    // Braces are needed: with parentheses this line would declare a function.
    XdgAutostartLoginItem item{QString()};
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    const auto failure = item.registerItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->failureReason.isEmpty());

    // The running test binary itself is found.
    EXPECT_NE(XdgAutostartLoginItem::forThisProcess().status(), LoginItemStatus::notFound);
}

TEST(XdgAutostartLoginItem, FailedFileOperationsCarryTheirDescription)
{
    // Root is not held back by permission bits, so the read-only folder below would not make the
    // operations fail for it.
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    const ScopedConfigHome configHome;
    const QString autostart = configHome.path() + QStringLiteral("/autostart");
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellix"));
    // Failed file operations fill the description and leave failureReason empty, the reverse of
    // what the unresolved executable is checked for.
    const auto expectDescribedFailure = [](const std::optional<platform::LoginItemError>& failure) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->failureReason.isEmpty());
        EXPECT_FALSE(failure->description.isEmpty());
    };
    {
        SCOPED_TRACE("a plain file where the autostart folder belongs");
        {
            // Opening for writing creates the empty file, and the end of the block closes it.
            QFile blocker(autostart);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
        expectDescribedFailure(item.registerItem());
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
        // Clears the name so that the next block can create a real folder there.
        ASSERT_TRUE(QFile::remove(autostart));
    }
    {
        SCOPED_TRACE("a read-only autostart folder");
        ASSERT_TRUE(QDir().mkpath(autostart));
        // Without write permission, files can be neither created in the folder nor removed from
        // it. The execute bit stays, so paths inside can still be looked up.
        ASSERT_TRUE(QFile::setPermissions(autostart, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        expectDescribedFailure(item.registerItem());
        EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

        // Registers once with write access restored, so that unregisterItem has an entry it can
        // fail to remove.
        ASSERT_TRUE(
            QFile::setPermissions(autostart, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_FALSE(item.registerItem().has_value());
        ASSERT_TRUE(QFile::setPermissions(autostart, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        expectDescribedFailure(item.unregisterItem());
        EXPECT_TRUE(QFile::exists(XdgAutostartLoginItem::entryFilePath())) << "the entry cannot be removed";
        // Gives write access back so that the temporary folder can be deleted with its contents.
        ASSERT_TRUE(
            QFile::setPermissions(autostart, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
}

namespace {

// Takes the file URLs QDesktopServices would hand to the desktop.
class OpenedUrls final : public QObject {
    Q_OBJECT

public:
    // Qt calls the handler by its name, so "open" must match the slot below. The handler applies
    // to the whole process, which is why the destructor takes it away again.
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

}  // namespace

TEST(XdgAutostartLoginItem, SettingsOpenTheAutostartFolderOnlyWhenItExists)
{
    ScopedConfigHome home;
    // Installed before openSettings is called, so that no real file manager opens during the test.
    OpenedUrls opened;
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/true"));

    item.openSettings();
    EXPECT_TRUE(opened.urls.isEmpty());

    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("autostart")));
    item.openSettings();
    // Stops the test on an empty list, where front() would not be allowed.
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.front(), QUrl::fromLocalFile(home.path() + QStringLiteral("/autostart")));
}

#include "LoginItemTest.moc"
