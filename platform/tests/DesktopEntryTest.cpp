/*
 * Feeds small texts to the desktop entry parser and checks which fields come back, or that nothing
 * does. Most cases go through a helper that fixes the file id and path, so that text and locale
 * are what varies. The locale turns into an ordered list of keys, and the parser uses that order
 * to pick among translated names. Further cases call the Exec word splitter on its own, and the
 * last ones go through real files in a temporary folder to check the size limit.
 */
#include <platform/DesktopEntry.h>

#include "TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Without a locale the name is empty, which gives no keys, so the plain Name is the one read.
std::optional<DesktopEntry> parse(const QByteArray& text, const QString& locale = {})
{
    return parseDesktopEntry(text, QStringLiteral("app.desktop"), QStringLiteral("/apps/app.desktop"),
                             DesktopEntryLocale::fromName(locale));
}

}  // namespace

TEST(DesktopEntryLocale, KeysFromMostToLeastSpecific)
{
    // The encoding is dropped wherever it stands, while the modifier is kept. The country outranks
    // the modifier: sr_RS comes before sr@latin.
    EXPECT_EQ(DesktopEntryLocale::fromName("sr_RS.UTF-8@latin").keys(),
              QStringList({"sr_RS@latin", "sr_RS", "sr@latin", "sr"}));
    EXPECT_EQ(DesktopEntryLocale::fromName("de_DE.UTF-8").keys(), QStringList({"de_DE", "de"}));
    EXPECT_EQ(DesktopEntryLocale::fromName("fr").keys(), QStringList({"fr"}));
    for (const char* none : {"", "C", "POSIX", "C.UTF-8"})
        EXPECT_TRUE(DesktopEntryLocale::fromName(none).keys().isEmpty()) << none;
}

TEST(DesktopEntry, ReadsTheFieldsOfAnApplicationEntry)
{
    // The file itself holds \s, which stands for a space, so the name reads "Text Editor". The
    // blanks around the equals sign and at the end of the line are not part of the value.
    const auto entry = parse("# comment\n"
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name = Text\\sEditor \n"
                             "Icon=org.example.Editor\n"
                             "StartupWMClass=Editor\n"
                             "Exec=\"/opt/My Apps/editor\" --new-window %U\n"
                             "DBusActivatable=true\n"
                             "NoDisplay=true\n"
                             "Terminal=true\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fileId, "app.desktop");
    EXPECT_EQ(entry->path, "/apps/app.desktop");
    EXPECT_EQ(entry->name, "Text Editor");
    EXPECT_EQ(entry->icon, "org.example.Editor");
    EXPECT_EQ(entry->startupWMClass, "Editor");
    EXPECT_EQ(entry->executable, "/opt/My Apps/editor");
    EXPECT_TRUE(entry->dbusActivatable);
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_TRUE(entry->terminal);
    EXPECT_FALSE(entry->hidden);
}

TEST(DesktopEntry, LocalisedNameFallsBackFromCountryAndModifierToLanguageToPlain)
{
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=Files\n"
                            "Name[sr]=Datoteke-sr\nName[sr@latin]=Datoteke-latin\n"
                            "Name[pt_BR]=Arquivos\nName[pt]=Ficheiros\nName[zh_CN]=文件\nName[de]=\n";
    const std::pair<const char*, const char*> cases[] = {
        {"sr_RS@latin", "Datoteke-latin"},
        {"sr_RS.UTF-8", "Datoteke-sr"},
        {"pt_BR.UTF-8", "Arquivos"},
        {"pt_PT", "Ficheiros"},
        {"zh_CN.UTF-8", "文件"},
        {"zh_TW", "Files"},
        {"de_DE", "Files"},  // an empty translation is no translation
        {"C", "Files"},
    };
    for (const auto& [locale, name] : cases)
        EXPECT_EQ(parse(text, locale)->name, QString::fromUtf8(name)) << locale;
}

TEST(DesktopEntry, SkipsMalformedLinesOtherGroupsAndRepeats)
{
    // With a German locale the lines with a broken or empty locale are really put to the
    // translation look-up, and still must not displace the plain name. Of two equal keys the first
    // wins, and the carriage return before the line end is dropped from "editor".
    const auto entry = parse("Name=Before any group\n"
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "this line has no equals sign\n"
                             "=value without key\n"
                             "Bad Key=spaces in key\n"
                             "Name[=broken locale\n"
                             "Name[]=empty locale\n"
                             "Name=First\n"
                             "Name=Second\n"
                             "Icon=editor\r\n"
                             "[Desktop Action new]\n"
                             "Exec=/usr/bin/other\n"
                             "[Desktop Entry]\n"
                             "Exec=/usr/bin/repeated-group\n",
                             "de_DE");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "First");
    EXPECT_EQ(entry->icon, "editor");
    // Both Exec lines stand outside the first Desktop Entry group: one in an action, one in a
    // second group of the same name, which is not merged into the first.
    EXPECT_TRUE(entry->executable.isEmpty());
}

TEST(DesktopEntry, OnlyApplicationsAreEntries)
{
    EXPECT_FALSE(parse("[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n"));
    EXPECT_FALSE(parse("[Desktop Entry]\nName=No type\n"));
    EXPECT_FALSE(parse("[Other]\nType=Application\n"));
    EXPECT_FALSE(parse(""));
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    EXPECT_FALSE(parse(QByteArray("\0\xff\xfe[garbage", 10)));
    // A hidden entry is returned with its flag set rather than refused, even without a name, so
    // the caller has to look at the flag.
    const auto hidden = parse("[Desktop Entry]\nType=Application\nHidden=true\n");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
}

TEST(DesktopEntry, ExecutableIsTheFirstUnquotedWord)
{
    // Inside quotes a backslash keeps the next quote, backslash, dollar or backtick as a plain
    // character. A quote that is never closed gives no program, and neither does a field code such
    // as %U standing alone. The word is not interpreted further, so "env FOO=1 editor" gives env.
    const std::pair<const char*, const char*> cases[] = {
        {"editor %F", "editor"},
        {"  /usr/bin/editor", "/usr/bin/editor"},
        {"\"/opt/My Apps/run\" %u", "/opt/My Apps/run"},
        {R"("/opt/a\"b\\c\$d\`e" --x)", R"(/opt/a"b\c$d`e)"},
        {"\"/opt/unterminated", ""},
        {"%U", ""},
        {"", ""},
        {"env FOO=1 editor", "env"},
    };
    for (const auto& [exec, executable] : cases)
        EXPECT_EQ(desktopEntryExecutable(exec), executable) << exec;
}

TEST(DesktopEntry, StringEscapesAreUndoneBeforeExecQuoting)
{
    // In the file, "\\\\" is one escaped backslash for the Exec quoting, which then escapes the quote.
    const auto entry = parse("[Desktop Entry]\nType=Application\nExec=\"/opt/a\\\\\"b\" x\nName=Tab\\there\n");
    ASSERT_TRUE(entry);
    // The file holds a\\"b between quotes. The string step makes that a\"b and the quoting step
    // a"b. In the other order the two backslashes would become one plain backslash, and the quote
    // after them would end the word early.
    EXPECT_EQ(entry->executable, "/opt/a\"b");
    EXPECT_EQ(entry->name, "Tab\there");
}

TEST(DesktopEntry, ReadingRefusesOversizedFiles)
{
    QTemporaryDir folder;
    const QByteArray valid = "[Desktop Entry]\nType=Application\nName=Big\n";
    const QString fits = folder.filePath("fits.desktop");
    const QString tooBig = folder.filePath("big.desktop");
    // This file is exactly as long as the limit allows, so the limit itself still passes. The
    // filler follows a line end and starts with a hash, so it reads as one long comment and leaves
    // the entry valid. The other file is over the limit by the length of the valid text.
    ASSERT_TRUE(writeTestFile(fits, valid + QByteArray(kMaxDesktopEntryBytes - valid.size(), '#')));
    ASSERT_TRUE(writeTestFile(tooBig, valid + QByteArray(kMaxDesktopEntryBytes, '#')));
    EXPECT_TRUE(readDesktopEntry(fits, "fits.desktop", {}));
    EXPECT_FALSE(readDesktopEntry(tooBig, "big.desktop", {}));
    EXPECT_FALSE(readDesktopEntry(folder.filePath("missing.desktop"), "missing.desktop", {}));
}
