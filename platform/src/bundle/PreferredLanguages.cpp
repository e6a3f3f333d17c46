/*
 * Works out which languages the user prefers and maps language codes to the available text
 * languages. With a QCoreApplication the list comes from QLocale; without one it is built from the
 * POSIX locale variables, whose values are first turned into codes such as pt-BR.
 * firstTextLanguage() picks the first code in a list that textLanguageOf() recognises and falls
 * back to English.
 */
#include <platform/PreferredLanguages.h>

#include <QCoreApplication>
#include <QLocale>

namespace platform {
namespace {

QString environmentText(const char* name)
{
    return qEnvironmentVariable(name);
}

bool isLanguage(const QString& normalizedCode, QStringView language)
{
    // The hyphen check keeps a longer code that merely starts alike, such as eng, from matching
    // en.
    return normalizedCode == language ||
           (normalizedCode.startsWith(language) && normalizedCode.mid(language.size()).startsWith(u'-'));
}

}  // namespace

PosixLocaleEnvironment PosixLocaleEnvironment::current()
{
    return {environmentText("LANGUAGE"), environmentText("LC_ALL"), environmentText("LC_MESSAGES"),
            environmentText("LANG")};
}

const QString& PosixLocaleEnvironment::messagesLocale() const
{
    return !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
}

QString languageCodeFromPosixLocale(const QString& locale)
{
    qsizetype end = 0;
    // Charset and modifier are cut off: de_DE.UTF-8@euro gives de_DE here and de-DE below.
    while (end < locale.size() && locale[end] != u'.' && locale[end] != u'@') {
        ++end;
    }
    QString code = locale.left(end);
    if (code == u"C" || code == u"POSIX") {
        return {};
    }
    code.replace(u'_', u'-');
    return code;
}

QStringList preferredLanguages(const PosixLocaleEnvironment& environment)
{
    const QString messagesCode = languageCodeFromPosixLocale(environment.messagesLocale());
    // An unset, C or POSIX messages locale yields no list at all, even when LANGUAGE is set.
    if (messagesCode.isEmpty()) {
        return {};
    }
    QStringList languages;
    const auto add = [&languages](const QString& code) {
        if (!code.isEmpty() && !languages.contains(code)) {
            languages.append(code);
        }
    };
    for (const QString& entry : environment.language.split(u':')) {
        add(languageCodeFromPosixLocale(entry));
    }
    add(messagesCode);
    return languages;
}

QStringList preferredLanguages()
{
    if (QCoreApplication::instance() != nullptr) {
        return QLocale::system().uiLanguages();
    }
    return preferredLanguages(PosixLocaleEnvironment::current());
}

std::optional<TextLanguage> textLanguageOf(const QString& code)
{
    const QString normalized = code.toLower().replace(u'_', u'-');
    if (isLanguage(normalized, u"en")) {
        return TextLanguage::english;
    }
    if (!isLanguage(normalized, u"zh")) {
        return std::nullopt;
    }
    // zh-Hant-HK and zh-TW come out traditional; plain zh and zh-CN match no mark and fall through
    // to simplified.
    for (const auto mark : {u"hant", u"-tw", u"-hk", u"-mo"}) {
        if (normalized.contains(mark)) {
            return TextLanguage::traditionalChinese;
        }
    }
    return TextLanguage::simplifiedChinese;
}

TextLanguage firstTextLanguage(const QStringList& codes)
{
    for (const QString& code : codes) {
        if (const std::optional<TextLanguage> language = textLanguageOf(code)) {
            return *language;
        }
    }
    return TextLanguage::english;
}

}  // namespace platform
