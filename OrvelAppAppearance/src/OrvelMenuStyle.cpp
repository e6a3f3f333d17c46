#include <OrvelAppAppearance/OrvelMenuStyle.h>

#include "MenuRowStyle.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>

namespace OrvelAppAppearance {
namespace {

// Watches the whole application for menus being polished. One style object serves every
// menu; it lives as long as the application.
class MenuRestyler final : public QObject {
public:
    explicit MenuRestyler(QObject* parent) : QObject(parent), style_(new MenuRowStyle)
    {
        setObjectName(QStringLiteral("OrvelMenuStyle"));
        style_->setParent(this);
    }

    void restyle(QMenu& menu)
    {
        if (menu.style() != style_) {
            menu.setStyle(style_);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                restyle(*menu);
            }
        }
        return false;
    }

private:
    QPointer<MenuRowStyle> style_;
};

}  // namespace

void OrvelMenuStyle::install()
{
    // Tied to the application object, so that a process that makes a new one installs anew.
    static QPointer<MenuRestyler> installed;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || installed) {
        return;
    }
    auto* restyler = new MenuRestyler(application);
    installed = restyler;
    application->installEventFilter(restyler);
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->testAttribute(Qt::WA_WState_Polished)) {
            restyler->restyle(*menu);
        }
    }
}

}  // namespace OrvelAppAppearance
