#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The POSIX locale variables that name the user's languages for messages.
struct PosixLocaleEnvironment {
    QString language;  // LANGUAGE: a colon-separated priority list
    QString lcAll;  // LC_ALL
    QString lcMessages;  // LC_MESSAGES
    QString lang;  // LANG

    static PosixLocaleEnvironment current();
    // The locale messages are shown in: LC_ALL, else LC_MESSAGES, else LANG.
    const QString& messagesLocale() const;
};

// "zh_TW.UTF-8" -> "zh-TW": drops the codeset and modifier and writes "-" between the
// parts; "C", "POSIX" and empty names give an empty code.
QString languageCodeFromPosixLocale(const QString& locale);

// The user's languages as gettext reads them: LANGUAGE first (ignored under the C locale),
// then the effective message locale (LC_ALL, else LC_MESSAGES, else LANG), duplicates and
// the C locale left out.
QStringList preferredLanguages(const PosixLocaleEnvironment& environment);

// The user's preferred languages, most preferred first: the system locale's UI languages
// once a Qt application object exists, before that (command-line modes that run first)
// the POSIX environment.
QStringList preferredLanguages();

// The languages the texts of Pellix are written in.
enum class TextLanguage { english, simplifiedChinese, traditionalChinese };

// English for "en" and "en-…", Chinese for "zh" and "zh-…" ("_" counts as "-", case does not
// count): Traditional when the code holds "hant", "-tw", "-hk" or "-mo", else Simplified;
// none for any other language.
std::optional<TextLanguage> textLanguageOf(const QString& code);

// The first English or Chinese code decides, whatever stands before it; English when none
// does.
TextLanguage firstTextLanguage(const QStringList& codes);

}  // namespace platform
