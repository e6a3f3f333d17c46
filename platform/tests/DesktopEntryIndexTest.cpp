/*
 * Builds desktop entry indexes from small .desktop files in temporary folders and checks which
 * entry a window is matched to. The fixture's SetUp fills a user and a system folder, and each
 * test then builds its own index from them, so files have to be written before index() or be
 * followed by refresh(). Tables of cases go through the matching order, from the ids a window
 * states itself down to its executable. The remaining tests cover the application name shown for a
 * window and the search for data folders in the environment.
 */
#include <platform/DesktopEntryIndex.h>
#include <platform/XdgPaths.h>

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QByteArray entryText(const QByteArray& body)
{
    return "[Desktop Entry]\nType=Application\n" + body;
}

// A user folder and a system folder, the user one first, as XDG_DATA_HOME and XDG_DATA_DIRS give them.
class DesktopEntryIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(user.isValid() && system.isValid());
        add(system, "org.example.Editor.desktop", "Name=Editor\nName[fr]=Éditeur\nIcon=editor\nExec=editor %F\n");
        add(user, "org.example.Editor.desktop", "Name=My Editor\nExec=editor\n");  // the user's copy wins
        // The file id is the path below "applications" with the slash turned into a hyphen:
        // kde/konsole.desktop becomes kde-konsole.desktop.
        add(system, "kde/konsole.desktop", "Name=Konsole\nExec=/usr/bin/konsole\n");
        add(system, "viewer.desktop", "Name=Viewer\nStartupWMClass=PhotoView\nExec=/opt/viewer/bin/viewer\n");
        // Claims the same StartupWMClass as viewer.desktop and sorts before it, since '-' comes
        // before '.'. Only NoDisplay makes the match prefer the other one.
        add(system, "viewer-helper.desktop", "Name=Viewer helper\nNoDisplay=true\nStartupWMClass=PhotoView\n");
        add(system, "photo-album.desktop", "Name=Album\nStartupWMClass=photo-album\n");
        add(system, "python.desktop", "Name=Python\nTerminal=true\nExec=/usr/bin/python3\n");
        add(system, "removed.desktop", "Name=Removed\n");
        add(user, "removed.desktop", "Hidden=true\n");
        add(system, "Term.desktop", "Name=Term\nExec=/usr/local/bin/term\n");
        add(system, "shell.desktop", "Name=Shell\nExec=\"/opt/sh ell/shell\" --login\n");
        // These three must yield no entry: content that isn't an entry, a type other than
        // Application, and a valid entry without the .desktop suffix.
        ASSERT_TRUE(writeTestFile(system.filePath("applications/broken.desktop"), "\x01\x02 not an entry"));
        ASSERT_TRUE(writeTestFile(system.filePath("applications/link.desktop"), "[Desktop Entry]\nType=Link\n"));
        ASSERT_TRUE(writeTestFile(system.filePath("applications/readme.txt"), entryText("Name=Text\n")));
    }

    void add(const QTemporaryDir& folder, const QString& relativePath, const QByteArray& body)
    {
        ASSERT_TRUE(writeTestFile(folder.filePath("applications/" + relativePath), entryText(body)));
    }

    DesktopEntryIndex index(const char* locale = "C") const
    {
        // The order of the folders decides which file wins when both hold the same id.
        return DesktopEntryIndex({user.path(), system.path()}, DesktopEntryLocale::fromName(locale));
    }

    QTemporaryDir user;
    QTemporaryDir system;
};

QStringList ids(const DesktopEntryIndex& index)
{
    QStringList ids;
    for (const DesktopEntry& entry : index.entries())
        ids << entry.fileId;
    // Sorted so that the tests don't depend on the order of entries(). The comparison heeds case,
    // which puts "Term.desktop" ahead of the lowercase ids.
    ids.sort();
    return ids;
}

// Puts an environment variable back as it was.
class ScopedVariable {
public:
    // An unset variable and an empty one both read as empty, so whether it was set is remembered
    // separately. Only the name's pointer is kept, so the name must outlive this object; the tests
    // pass literals.
    explicit ScopedVariable(const char* name)
        : m_name(name), m_value(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {}
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_value;
    bool m_wasSet;
};

}  // namespace

TEST_F(DesktopEntryIndexTest, IndexesApplicationsByFileIdWithUserFolderFirst)
{
    const DesktopEntryIndex built = index("fr_FR.UTF-8");
    // Entries with NoDisplay and Terminal are indexed as well; their flags matter only when
    // matching.
    EXPECT_EQ(ids(built),
              QStringList({"Term.desktop", "kde-konsole.desktop", "org.example.Editor.desktop", "photo-album.desktop",
                           "python.desktop", "shell.desktop", "viewer-helper.desktop", "viewer.desktop"}));
    const auto editor = built.entry("org.example.Editor.desktop");
    ASSERT_TRUE(editor);
    // The system file has a French name and the user's copy doesn't. Not getting "Éditeur" shows
    // that the user's file replaces the other whole instead of being merged with it key by key.
    EXPECT_EQ(editor->name, "My Editor");
    EXPECT_EQ(editor->path, user.filePath("applications/org.example.Editor.desktop"));
    EXPECT_EQ(built.entry("kde-konsole.desktop")->path, system.filePath("applications/kde/konsole.desktop"));
    EXPECT_FALSE(built.entry("removed.desktop"));  // Hidden in the user folder masks the system entry
}

TEST_F(DesktopEntryIndexTest, MatchesWindowsInPriorityOrder)
{
    const DesktopEntryIndex built = index();
    struct Case {
        const char* what;
        // In order: GTK application id, KDE desktop file, WM_CLASS instance, WM_CLASS class, path
        // of the executable.
        WindowIdentification window;
        const char* expected;  // file id, or "" for no match
    };
    // Several windows fit more than one entry, to pin down the order. With instance "term" and
    // class "PhotoView", "term" would find Term.desktop by file id, but the StartupWMClass of
    // viewer.desktop is tried first. An executable matches by full path or by its name alone, so
    // /somewhere/else/konsole still finds Konsole.
    const Case cases[] = {
        {"GTK application id", {"org.example.Editor", "", "viewer", "PhotoView", ""}, "org.example.Editor.desktop"},
        {"unknown GTK id falls through", {"org.example.Gone", "kde-konsole", "", "", ""}, "kde-konsole.desktop"},
        {"KDE desktop file with suffix", {"", "kde-konsole.desktop", "", "", ""}, "kde-konsole.desktop"},
        {"KDE desktop file as a path",
         {"", system.filePath("applications/viewer.desktop"), "", "", ""},
         "viewer.desktop"},
        {"StartupWMClass before file id, shown entry first", {"", "", "term", "PhotoView", ""}, "viewer.desktop"},
        {"StartupWMClass by instance", {"", "", "PhotoView", "Other", ""}, "viewer.desktop"},
        {"instance before class", {"", "", "photo-album", "PhotoView", ""}, "photo-album.desktop"},
        {"file id from class", {"", "", "x", "Term", ""}, "Term.desktop"},
        {"file id ignoring case", {"", "", "term", "TERM", ""}, "Term.desktop"},
        {"StartupWMClass ignoring case", {"", "", "", "photoview", ""}, "viewer.desktop"},
        {"executable by path", {"", "", "", "", "/opt/viewer/bin/viewer"}, "viewer.desktop"},
        {"quoted executable with a space", {"", "", "", "", "/opt/sh ell/shell"}, "shell.desktop"},
        {"executable by name", {"", "", "", "", "/somewhere/else/konsole"}, "kde-konsole.desktop"},
        {"never a terminal program by executable", {"", "", "", "", "/usr/bin/python3"}, ""},
        {"a terminal program by its names", {"", "", "python", "Python", ""}, "python.desktop"},
        {"nothing known", {"", "", "unknown", "Unknown", "/usr/bin/unknown"}, ""},
        {"hidden entries never match", {"removed", "removed", "removed", "removed", ""}, ""},
        {"empty window", {}, ""},
    };
    for (const Case& c : cases) {
        const auto found = built.match(c.window);
        // No match gives a null QString, which compares equal to an empty one.
        EXPECT_EQ(found ? found->fileId : QString(), QString::fromUtf8(c.expected)) << c.what;
    }
}

// Entries that run the same program: the choice never rests on the file order alone.
TEST(DesktopEntryChoice, EntriesSharingAnExecutable)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> entries;  // file id, body
        WindowIdentification window;
        const char* expected;
    };
    // All entries of a case run the same program, so the executable alone can't decide. A window
    // name that fits an entry comes first: class "Viewer" picks org.example.Viewer.desktop despite
    // its NoDisplay. With "t" and "T" nothing fits, and the entry shown in menus wins.
    const Case cases[] = {
        {"the window's class names the reverse-domain entry, its settings sorting first",
         {{"org.example.pad-settings.desktop", "Name=Pad Settings\nExec=/opt/pad/pad --preferences\n"},
          {"org.example.pad.desktop", "Name=Pad\nExec=/opt/pad/pad %U\n"}},
         {"", "", "pad", "Pad", "/opt/pad/pad"},
         "org.example.pad.desktop"},
        {"the companion sorting after, nothing in the window deciding",
         {{"edit.desktop", "Name=Edit\nExec=/opt/edit/edit\n"},
          {"edit-settings.desktop", "Name=Edit Settings\nExec=/opt/edit/edit --settings\n"}},
         {"", "", "e", "E", "/opt/edit/edit"},
         "edit.desktop"},
        {"the companion sorting first, nothing in the window deciding",
         {{"a-zed-settings.desktop", "Name=Zed Settings\nExec=/opt/zed/zed -s\n"},
          {"zed.desktop", "Name=Zed\nExec=/opt/zed/zed\n"}},
         {"", "", "z", "Z", "/opt/zed/zed"},
         "zed.desktop"},
        {"shown in menus before NoDisplay",
         {{"tool.desktop", "Name=Tool\nNoDisplay=true\nExec=/opt/tool/tool\n"},
          {"tool-launcher.desktop", "Name=Tool Launcher\nExec=/opt/tool/tool\n"}},
         {"", "", "t", "T", "/opt/tool/tool"},
         "tool-launcher.desktop"},
        {"the window's facts before NoDisplay",
         {{"org.example.Viewer.desktop", "Name=Viewer\nNoDisplay=true\nExec=/opt/view/view\n"},
          {"open-pictures.desktop", "Name=Open Pictures\nExec=/opt/view/view\n"}},
         {"", "", "viewer", "Viewer", "/opt/view/view"},
         "org.example.Viewer.desktop"},
        {"StartupWMClass, by executable name",
         {{"calc-scientific.desktop", "Name=Scientific\nExec=calc --scientific\n"},
          {"calc-basic.desktop", "Name=Calculator\nStartupWMClass=Calc-Main\nExec=calc\n"}},
         {"", "", "calc-main", "Calc-Main", "/usr/games/calc"},
         "calc-basic.desktop"},
    };
    for (const Case& c : cases) {
        // A folder of its own for each case keeps the entries of one out of the next one's index.
        QTemporaryDir folder;
        for (const auto& [fileId, body] : c.entries)
            ASSERT_TRUE(writeTestFile(folder.filePath(QStringLiteral("applications/") + fileId), entryText(body)));
        const DesktopEntryIndex index({folder.path()}, DesktopEntryLocale::fromName("C"));
        const auto found = index.match(c.window);
        EXPECT_EQ(found ? found->fileId : QString(), QString::fromUtf8(c.expected)) << c.what;
    }
}

TEST(ApplicationName, EntryNameElseWMClassClass)
{
    DesktopEntry named;
    named.name = "Text Editor";
    const WindowIdentification window{"", "", "editor", "Editor", ""};
    EXPECT_EQ(applicationName(named, window), "Text Editor");
    // An entry without a name counts like no entry at all.
    EXPECT_EQ(applicationName(DesktopEntry{}, window), "Editor");
    EXPECT_EQ(applicationName(std::nullopt, window), "Editor");
    EXPECT_EQ(applicationName(std::nullopt, {}), "");
    // Control characters and the marks that change text direction are dropped without a space in
    // their place, so "Ev\nil" becomes "Evil". A window can set any class it likes, and such
    // characters would garble the line showing it.
    const WindowIdentification hostile{"", "", "x", QString::fromUtf8("Ev\nil\tC\x01l\u0085a\u202Ess\u2066\u200F"), ""};
    EXPECT_EQ(applicationName(std::nullopt, hostile), "EvilClass");
    // Names from entries get the same treatment, while the ordinary space between the words stays.
    named.name = QString::fromUtf8("Text\u202D Editor\r");
    EXPECT_EQ(applicationName(named, window), "Text Editor");
}

TEST_F(DesktopEntryIndexTest, ReadsTheDiskOnlyWhenRefreshed)
{
    DesktopEntryIndex built = index();
    add(system, "new/app.desktop", "Name=New\n");
    QFile::remove(system.filePath("applications/Term.desktop"));
    // The file is already gone, but the index answers from what it read when it was built.
    EXPECT_TRUE(built.entry("Term.desktop"));
    EXPECT_FALSE(built.entry("new-app.desktop"));
    built.refresh();
    EXPECT_FALSE(built.entry("Term.desktop"));
    EXPECT_EQ(built.entry("new-app.desktop")->name, "New");
}

TEST(XdgDirectories, UserFolderFirstThenSystemFoldersWithDefaults)
{
    const ScopedVariable home("XDG_DATA_HOME"), dirs("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", "/data/home/");
    // The trailing slash is trimmed from the result.
    qputenv("XDG_DATA_DIRS", "/a:relative/b:/c::/a");
    // From "/a:relative/b:/c::/a" the relative path, the empty part and the second "/a" are left
    // out, and the order of the rest is kept.
    EXPECT_EQ(xdgDataDirectories(), QStringList({"/data/home", "/a", "/c"}));
    qunsetenv("XDG_DATA_HOME");
    // An empty list is treated like an unset one and gives the two standard system folders.
    qputenv("XDG_DATA_DIRS", "");
    EXPECT_EQ(xdgDataDirectories(),
              QStringList({QDir::homePath() + "/.local/share", "/usr/local/share", "/usr/share"}));
    qputenv("XDG_DATA_HOME", "relative");
    EXPECT_EQ(xdgDataDirectories().first(), QDir::homePath() + "/.local/share");
}
