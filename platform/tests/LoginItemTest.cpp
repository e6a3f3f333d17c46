#include "ScopedConfigHome.h"
#include "TestFiles.h"

#include <platform/XdgAutostartLoginItem.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::LoginItemStatus;
using platform::XdgAutostartLoginItem;

namespace {

// The Exec key of an entry, decoded the way a session starts it: string escapes first, then
// the quoting rules, then "%%" as a literal percent sign.
QStringList execArguments(const QByteArray& entry)
{
    QString exec;
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec=")) {
            exec = QString::fromUtf8(line.mid(5));
        }
    }
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec[i] == u'\\' && i + 1 < exec.size()) {
            const QChar next = exec[++i];
            unescaped += next == u's' ? QChar(u' ') : next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t')
                       : next == u'r'                ? QChar(u'\r')
                                                     : next;
        } else {
            unescaped += exec[i];
        }
    }
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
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
    if (inArgument) {
        arguments.append(current);
    }
    for (QString& argument : arguments) {
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeEntry(const QByteArray& content)
{
    ASSERT_TRUE(writeTestFile(XdgAutostartLoginItem::entryFilePath(), content));
}

}  // namespace

TEST(XdgAutostartLoginItem, EntryLaunchesExactlyTheExecutable)
{
    const ScopedConfigHome configHome;
    QTemporaryDir apps;
    const QString folder = apps.filePath(QStringLiteral("My Apps \"q\" $HOME 100% `id` back\\slash"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString executable = folder + QStringLiteral("/Pellix %u");
    {
        QFile file(executable);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }

    XdgAutostartLoginItem item(executable);
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    ASSERT_EQ(item.registerItem(), std::nullopt);

    EXPECT_EQ(XdgAutostartLoginItem::entryFilePath(),
              configHome.path() + QStringLiteral("/autostart/com.corvane.zintor.desktop"));
    const QByteArray entry = readAll(XdgAutostartLoginItem::entryFilePath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_EQ(execArguments(entry),
              (QStringList{QStringLiteral("env"), QStringLiteral("PELLIX_LAUNCHED_AS_LOGIN_ITEM=1"), executable}));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    ASSERT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(XdgAutostartLoginItem::entryFilePath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt);
}

TEST(XdgAutostartLoginItem, StatusFollowsTheEntry)
{
    struct Case {
        const char* entry;
        LoginItemStatus expected;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=pellix\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nHidden=true\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nHidden = true\r\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nHidden=false\nX-GNOME-Autostart-enabled=true\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\n[Desktop Action quit]\nHidden=true\n", LoginItemStatus::enabled},
        {"", LoginItemStatus::enabled},
    };
    for (const Case& c : cases) {
        const ScopedConfigHome configHome;
        writeEntry(c.entry);
        EXPECT_EQ(XdgAutostartLoginItem(QStringLiteral("/usr/bin/pellix")).status(), c.expected) << c.entry;
    }
}

TEST(XdgAutostartLoginItem, UnresolvedExecutableIsNotFound)
{
    const ScopedConfigHome configHome;
    writeEntry("[Desktop Entry]\n");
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
    const ScopedConfigHome configHome;
    // A plain file where the autostart folder belongs: nothing can be written below it.
    {
        QFile blocker(configHome.path() + QStringLiteral("/autostart"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/pellix"));
    const auto failure = item.registerItem();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->failureReason.isEmpty());
    EXPECT_FALSE(failure->description.isEmpty());
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}
