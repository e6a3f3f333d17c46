/*
 * Turns the text of a desktop entry file into a DesktopEntry. readDesktopEntry loads the file with
 * a size limit and hands it to parseDesktopEntry, which collects the keys of the main group,
 * accepts only applications and then fills the fields. The locale object supplies the suffixes
 * under which a translated name is looked up, in order of preference. Values stay raw bytes until
 * a field is filled, so escapes are undone once for each value used.
 */
#include "platform/DesktopEntry.h"

#include "platform/BoundedFile.h"
#include "platform/PreferredLanguages.h"

#include "KeyFile.h"

#include <QHash>

namespace platform {

namespace {

const QByteArray kDesktopEntryGroup = "Desktop Entry";

// Undoes the escapes of string values: \s \n \t \r \\. Other backslashes stay as written.
QString unescapeString(const QByteArray& raw)
{
    // Works on the bytes before decoding: no byte of a multi-byte UTF-8 sequence equals a
    // backslash, so only real escapes match.
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == raw.size()) {
            out += c;
            continue;
        }
        switch (raw[i + 1]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += c;
            continue;  // keep the backslash, look at the next character normally
        }
        // Steps over the escape letter too, so two backslashes followed by "n" give a backslash
        // and "n", not a newline.
        ++i;
    }
    return QString::fromUtf8(out);
}

// The comparison is exact: "True", "1" and a missing key, which reads as empty, all count as
// false.
bool isTrue(const QByteArray& value)
{
    return value == "true";
}

}  // namespace

// Builds the lookup keys from most to least specific: "sr_RS.UTF-8@latin" gives "sr_RS@latin",
// "sr_RS", "sr@latin", "sr". The untranslated locales give no keys, which leaves the plain Name in
// use.
DesktopEntryLocale DesktopEntryLocale::fromName(const QString& localeName)
{
    DesktopEntryLocale locale;
    if (localeName.isEmpty() || localeName == QLatin1String("C") || localeName == QLatin1String("POSIX") ||
        localeName.startsWith(QLatin1String("C.")))
        return locale;

    QString rest = localeName;
    QString modifier;
    // The modifier has to come off before the encoding, because truncating at the dot would
    // discard it as well.
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = rest.mid(at + 1);
        rest.truncate(at);
    }
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        rest.truncate(dot);  // the encoding plays no part in the lookup
    QString country;
    const qsizetype underscore = rest.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        country = rest.mid(underscore + 1);
        rest.truncate(underscore);
    }
    const QString& lang = rest;
    if (lang.isEmpty())
        return locale;

    if (!country.isEmpty() && !modifier.isEmpty())
        locale.m_keys << lang + QLatin1Char('_') + country + QLatin1Char('@') + modifier;
    if (!country.isEmpty())
        locale.m_keys << lang + QLatin1Char('_') + country;
    if (!modifier.isEmpty())
        locale.m_keys << lang + QLatin1Char('@') + modifier;
    locale.m_keys << lang;
    return locale;
}

DesktopEntryLocale DesktopEntryLocale::fromEnvironment()
{
    return fromName(PosixLocaleEnvironment::current().messagesLocale());
}

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& fileId, const QString& path,
                                              const DesktopEntryLocale& locale)
{
    // Keys as "Key" or "Key[locale]"; a repeated key keeps its first value.
    QHash<QByteArray, QByteArray> values;
    readKeyFile(text, [&](const KeyFileLine& line) {
        if (line.group != kDesktopEntryGroup)
            return;
        const QByteArray key = line.locale.isEmpty() ? line.key : line.key + '[' + line.locale + ']';
        if (!values.contains(key))
            values.insert(key, line.value);
    });
    // A missing Type reads as empty and is refused like any other type.
    if (values.value("Type") != "Application")
        return std::nullopt;

    DesktopEntry entry;
    entry.fileId = fileId;
    entry.path = path;
    // A hidden entry is still returned with its flag set, because DesktopEntryIndex::refresh uses
    // its id to mask later folders.
    entry.hidden = isTrue(values.value("Hidden"));
    entry.noDisplay = isTrue(values.value("NoDisplay"));
    entry.terminal = isTrue(values.value("Terminal"));
    entry.dbusActivatable = isTrue(values.value("DBusActivatable"));
    entry.icon = unescapeString(values.value("Icon"));
    entry.startupWMClass = unescapeString(values.value("StartupWMClass"));
    // Two layers of escaping are removed in this order: the string escapes turn "a\\$b" into
    // "a\$b", then the quoting rules of Exec turn that into a$b.
    entry.executable = desktopEntryExecutable(unescapeString(values.value("Exec")));
    entry.name = unescapeString(values.value("Name"));
    for (const QString& localeKey : locale.keys()) {
        const auto localised = values.constFind("Name[" + localeKey.toUtf8() + ']');
        // An empty translation is passed over in favour of a less specific key, and finally of the
        // plain Name set above.
        if (localised != values.constEnd() && !localised->isEmpty()) {
            entry.name = unescapeString(*localised);
            break;
        }
    }
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& fileId,
                                             const DesktopEntryLocale& locale)
{
    const std::optional<QByteArray> text = readBoundedFile(path, kMaxDesktopEntryBytes);
    if (!text)
        return std::nullopt;
    return parseDesktopEntry(*text, fileId, path, locale);
}

// Returns the first word of the command line without its quotes, or an empty string when no
// program can be read from it.
QString desktopEntryExecutable(const QString& exec)
{
    QString word;
    qsizetype i = 0;
    while (i < exec.size() && exec[i] == QLatin1Char(' '))
        ++i;
    if (i < exec.size() && exec[i] == QLatin1Char('"')) {
        // Inside quotes a backslash escapes " ` $ and itself.
        for (++i; i < exec.size(); ++i) {
            const QChar c = exec[i];
            // Whatever follows the closing quote is ignored: "/opt/My App/run" %U yields /opt/My
            // App/run.
            if (c == QLatin1Char('"'))
                return word;
            // Moves on to the escaped character, which is then appended without being tested as a
            // closing quote. Before any other character the backslash itself is kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1]))
                ++i;
            word += exec[i];
        }
        return {};  // unterminated quote
    }
    for (; i < exec.size() && exec[i] != QLatin1Char(' ') && exec[i] != QLatin1Char('\t'); ++i)
        word += exec[i];
    // A leading percent sign marks a field code, which stands for arguments and not for a program.
    if (word.startsWith(QLatin1Char('%')))
        return {};
    return word;
}

}  // namespace platform
