/*
 * Walks the text once, cutting out one trimmed line at a time, and calls the visitor during the
 * walk for each accepted key line. The last group header decides whether the lines below it count;
 * splitKeyLine then checks and divides them. A rejected line is dropped without stopping the walk.
 */
#include "KeyFile.h"

#include <QSet>

namespace platform {

namespace {

bool isKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isLocaleCharacter(char c)
{
    return isKeyCharacter(c) || c == '_' || c == '@' || c == '.';
}

bool allOf(const QByteArray& text, bool (*predicate)(char))
{
    for (char c : text)
        if (!predicate(c))
            return false;
    return true;
}

// Splits "Key[locale] = value" into its parts; false for anything else.
bool splitKeyLine(const QByteArray& line, QByteArray& key, QByteArray& locale, QByteArray& value)
{
    const qsizetype equals = line.indexOf('=');
    // Covers both a missing '=' (-1) and an empty key (0).
    if (equals <= 0)
        return false;
    key = line.left(equals).trimmed();
    locale.clear();
    const qsizetype open = key.indexOf('[');
    if (open >= 0) {
        if (!key.endsWith(']'))
            return false;
        // For "Name[de]", open is 4 and the size 8, so two characters from index 5 give "de".
        locale = key.mid(open + 1, key.size() - open - 2);
        if (locale.isEmpty() || !allOf(locale, isLocaleCharacter))
            return false;
        key.truncate(open);
    }
    // Only the ends were trimmed, so "Name [de]" leaves "Name " and is refused for its space.
    if (key.isEmpty() || !allOf(key, isKeyCharacter))
        return false;
    value = line.mid(equals + 1).trimmed();
    return true;
}

}  // namespace

void readKeyFile(const QByteArray& text, const std::function<void(const KeyFileLine&)>& visit)
{
    QSet<QByteArray> groupsSeen;
    QByteArray group;
    bool inGroup = false;
    // KeyFileLine only refers to these, and the next line overwrites them: a visitor must copy
    // what it keeps.
    QByteArray key, locale, value;
    // Line by line rather than split: a file from outside may hold tens of thousands of lines,
    // and all of them at once would cost many times the file's size.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QByteArray line = QByteArrayView(text).sliced(start, end - start).trimmed().toByteArray();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Cleared first, so keys below a malformed header are not credited to the previous
            // group.
            inGroup = false;
            if (!line.endsWith(']') || line.size() < 3)
                continue;
            group = line.mid(1, line.size() - 2);
            inGroup = !groupsSeen.contains(group);
            groupsSeen.insert(group);
            continue;
        }
        if (inGroup && splitKeyLine(line, key, locale, value))
            visit(KeyFileLine{group, key, locale, value});
    }
}

}  // namespace platform
