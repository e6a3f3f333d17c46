/*
 * Looks texts up in the translators installed on the application, and installs the bundle's
 * catalogue for the default locale.
 */
#include <Zintor/Localization.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace Zintor {
namespace {

// Every application text sits in one translation context, like one string table.
constexpr char translationContext[] = "Localizable";

}  // namespace

QString localized(const QString& text)
{
    return QCoreApplication::translate(translationContext, text.toUtf8().constData());
}

void loadBundleTranslations()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/translations");
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Tries the more specific names first, such as Pellix_de_AT before Pellix_de; when none loads,
    // the translator is deleted and texts show as written.
    if (translator->load(QLocale(), QStringLiteral("Pellix"), QStringLiteral("_"), folder)) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

}  // namespace Zintor
