/*
 * Translates interface text through Qt catalogues and replaces the installed ones when a language
 * is loaded. The Simplified Chinese source text is itself the lookup key, so text without a
 * translation appears in Chinese. Loading picks the language, removes the earlier translators and
 * then installs the application's and Qt's own catalogues.
 */
#include <Zintor/Localization.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QTranslator>

#include <utility>

namespace Zintor {
namespace {

struct CatalogueNames {
    QString application;
    QString qt;
};

CatalogueNames catalogueNames(platform::TextLanguage language)
{
    switch (language) {
    case platform::TextLanguage::simplifiedChinese:
        return {{}, QStringLiteral("qtbase_zh_CN")};
    case platform::TextLanguage::traditionalChinese:
        return {QStringLiteral("Pellix_zh_Hant"), QStringLiteral("qtbase_zh_TW")};
    case platform::TextLanguage::english:
        // English shares the return below, which also serves a value outside the listed cases.
        break;
    }
    return {QStringLiteral("Pellix_en"), QStringLiteral("qtbase_en")};
}

// The application object owns the translators as their parent, so the list holds QPointers, which
// become null if it deletes them first.
QList<QPointer<QTranslator>>& installedTranslators()
{
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

// A catalogue that cannot be loaded or installed is dropped silently, and its text stays
// untranslated.
void install(const QString& name, const QString& folder)
{
    if (name.isEmpty()) {
        return;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) {
        installedTranslators().append(translator);
    } else {
        delete translator;
    }
}

}  // namespace

QString localized(const QString& text)
{
    return QCoreApplication::translate(translationContext, text.toUtf8().constData());
}

void installTranslations(platform::TextLanguage language, const QString& catalogueFolder, const QString& qtFolder)
{
    // The exchange empties the list first, so the installs below start a fresh one.
    for (const QPointer<QTranslator>& translator : std::exchange(installedTranslators(), {})) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    const CatalogueNames names = catalogueNames(language);
    install(names.application, catalogueFolder);
    install(names.qt, qtFolder);
}

void loadTranslations(const QString& catalogueFolder)
{
    installTranslations(platform::firstTextLanguage(platform::preferredLanguages()), catalogueFolder,
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

// For an executable in /opt/app/bin this gives /opt/app/share/translations.
void loadBundleTranslations()
{
    loadTranslations(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/translations"));
}

}  // namespace Zintor
