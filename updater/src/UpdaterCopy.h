#pragma once

#include "UpdaterLanguage.h"

#include <QHash>
#include <QString>

namespace OrvelAppUpdater {

// The updater's texts are written in Simplified Chinese; these tables give each key's
// English and Traditional Chinese text.
const QHash<QString, QString>& updaterEnglish();
const QHash<QString, QString>& updaterTraditionalChinese();

// The key in the given language; a key the table lacks comes back unchanged.
QString updaterCopy(const QString& key, UpdaterLanguage::Value language);

// The key in the current updater language.
QString updaterCopy(const QString& key);

}  // namespace OrvelAppUpdater
