#pragma once

#include <platform/PreferredLanguages.h>

#include <QString>

namespace Zintor {

// The one translation context of the catalogues. A text is marked for them where it is
// written, as QT_TRANSLATE_NOOP("Localizable", "…"), so that lupdate finds every one.
inline constexpr char translationContext[] = "Localizable";

// The application's user-visible texts are written in Simplified Chinese and looked up here,
// the text itself being key and fallback; a text without translation shows as written.
QString localized(const QString& text);

// Installs the catalogue of the bundle for the language from catalogueFolder, and Qt's own
// translations for it from qtFolder, replacing those installed before. Simplified Chinese
// has no catalogue of ours: its texts are the keys themselves.
void installTranslations(platform::TextLanguage language, const QString& catalogueFolder, const QString& qtFolder);

// The same for the user's languages, as the desktop names them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG): the first English or Chinese one decides, any other gives English.
void loadTranslations(const QString& catalogueFolder);

// loadTranslations from the bundle's "share/translations" beside "bin/". Call once after the
// application object exists.
void loadBundleTranslations();

}  // namespace Zintor
