/*
 * Works out the user's languages in order of preference. With an application object Qt is asked;
 * before that, the POSIX locale variables are read directly.
 */
#include <platform/PreferredLanguages.h>

#include <QCoreApplication>
#include <QLocale>

namespace platform {
namespace {

QString environmentText(const char* name) { return qEnvironmentVariable(name); }

}  // namespace

PosixLocaleEnvironment PosixLocaleEnvironment::current()
{
    return {environmentText("LANGUAGE"), environmentText("LC_ALL"), environmentText("LC_MESSAGES"),
        environmentText("LANG")};
}

const QString& PosixLocaleEnvironment::messagesLocale() const
{
    // The first non-empty value wins, in the POSIX order of precedence. The reference points into
    // this object and must not outlive it.
    return !lcAll.isEmpty() ? lcAll : !lcMessages.isEmpty() ? lcMessages : lang;
}

QString languageCodeFromPosixLocale(const QString& locale)
{
    // Cuts off encoding and modifier: "de_DE.UTF-8" becomes "de-DE", while "C.UTF-8" becomes "C"
    // and then empty.
    qsizetype end = 0;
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
    // A C or unset locale means untranslated messages, so LANGUAGE is ignored as well.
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
    // Added last as a fallback: LANGUAGE "de:en" with LANG "de_AT.UTF-8" gives de, en, de-AT.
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

}  // namespace platform
