/*
 * Lays out the version line and the quit button in one row and passes a click on the button to the
 * callback given at construction.
 */
#include "SettingsFooter.h"

#include "settingswindow/controls/PlainButton.h"
#include "SettingsText.h"

#include <Zintor/Localization.h>

#include <platform/BundleInfo.h>
#include <platform/TextFormat.h>

#include <QHBoxLayout>
#include <QLabel>

namespace Zintor {

QString settingsVersionLine(const platform::BundleInfo& bundle)
{
    // A missing version becomes an empty string, so the format still gets one argument for its one
    // placeholder.
    const QString version = bundle.text(QString::fromLatin1(platform::BundleInfo::shortVersionKey)).value_or(QString());
    return platform::formatText(localized(QT_TRANSLATE_NOOP("Localizable", "Pellix %@ · 应用切换在本机运行")),
                                {version});
}

SettingsFooter::SettingsFooter(std::function<void()> terminate, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("footer"));
    auto* quit = new PlainButton(localized(QT_TRANSLATE_NOOP("Localizable", "退出 Pellix")), 12, this);
    quit->setObjectName(QStringLiteral("quitButton"));
    // The connection owns the callback from here on. Calling an empty std::function would throw,
    // hence the test.
    connect(quit, &PlainButton::clicked, this, [terminate = std::move(terminate)] {
        if (terminate) {
            terminate();
        }
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(28, 14, 28, 14);
    layout->setSpacing(8);
    layout->addWidget(
        settingsLabel(settingsVersionLine(platform::BundleInfo::main()), 11, QFont::Normal, TextTone::secondary, this));
    // The stretch takes the spare width and pushes label and button to opposite ends.
    layout->addStretch(1);
    layout->addWidget(quit);
}

}  // namespace Zintor
