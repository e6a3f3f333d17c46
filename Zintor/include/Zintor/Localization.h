#pragma once

#include <QString>

namespace Zintor {

// The application's user-visible texts are written in Simplified Chinese and looked up here,
// the text itself being key and fallback; a text without translation shows as written.
QString localized(const QString& text);

// Installs the translations of the bundle ("share/translations" beside "bin/") for the
// user's languages, when there are any. Call once after the application object exists.
void loadBundleTranslations();

}  // namespace Zintor
