// The settings screen in each language: every text has the room it needs. A label that does
// not wrap is as wide as its text, a wrapping one as tall as its lines at its width, a
// button's text fits the button, no text reaches outside the widgets that hold it, and no
// two texts or controls lie on each other.
#include "SettingsWindowParts.h"

#include <Zintor/Localization.h>

#include <EventLoopWait.h>

#include <platform/BundleInfo.h>

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

using platform::TextLanguage;

namespace {

QRect inWindow(const QWidget& widget, const QWidget& window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

QString describe(const QWidget& widget)
{
    const auto* label = qobject_cast<const QLabel*>(&widget);
    const auto* button = qobject_cast<const QAbstractButton*>(&widget);
    const QString text = label ? label->text() : button ? button->text() : QString();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget.metaObject()->className()), text);
}

// The width a button needs: a push button's as its style says, a drawn one's text in its
// font, a checkable one's in the bold weight it takes when checked.
int buttonTextWidth(const QAbstractButton& button)
{
    if (qobject_cast<const QPushButton*>(&button)) {
        return button.sizeHint().width();
    }
    QFont font = button.font();
    if (button.isCheckable()) {
        font.setWeight(QFont::DemiBold);
    }
    return QFontMetrics(font).horizontalAdvance(button.text());
}

// What is wrong with one text's room, if anything.
std::optional<QString> roomProblem(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height()) {
                return QStringLiteral("needs %1 px of height, has %2")
                    .arg(label->heightForWidth(label->width()))
                    .arg(label->height());
            }
        } else {
            const QSize needed = label->fontMetrics().size(0, label->text());
            if (needed.width() > room.width() || needed.height() > room.height()) {
                return QStringLiteral("needs %1x%2, has %3x%4")
                    .arg(needed.width())
                    .arg(needed.height())
                    .arg(room.width())
                    .arg(room.height());
            }
        }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        if (buttonTextWidth(*button) > button->width()) {
            return QStringLiteral("needs %1 px, has %2").arg(buttonTextWidth(*button)).arg(button->width());
        }
    }
    // Every holder up to the scrolling content shows the whole widget.
    for (const QWidget* holder = widget.parentWidget(); holder && !qobject_cast<const QScrollArea*>(holder);
         holder = holder->parentWidget()) {
        const QRect within(widget.mapTo(holder, QPoint(0, 0)), widget.size());
        if (!holder->rect().contains(within) && holder->objectName() != QStringLiteral("qt_scrollarea_viewport")) {
            return QStringLiteral("reaches outside its holder %1").arg(describe(*holder));
        }
    }
    return std::nullopt;
}

// The part of the window a widget lies in: the scrolling content or the footer. Parts of
// different sections may cover each other when the content scrolls.
const QWidget* section(const QWidget& widget, const QWidget& window)
{
    const QWidget* part = &widget;
    while (part->parentWidget() && part->parentWidget() != &window && !qobject_cast<const QScrollArea*>(part)) {
        part = part->parentWidget();
    }
    return part;
}

bool isText(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return !label->text().isEmpty();
    }
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr;
}

class SettingsLanguagesTest : public ::testing::TestWithParam<TextLanguage>, protected SettingsWindowParts {
protected:
    void SetUp() override
    {
        platform::BundleInfo::setMain(
            platform::BundleInfo(QJsonObject{{"CFBundleShortVersionString", "1.0.0"}, {"CFBundleVersion", "1"}}));
        Zintor::installTranslations(GetParam(), QStringLiteral(PELLIX_CATALOGUE_FOLDER),
                                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    void TearDown() override
    {
        Zintor::installTranslations(TextLanguage::simplifiedChinese, {}, {});
        platform::BundleInfo::setMain(platform::BundleInfo());
    }

    // Every visible text and control of the window, checked once the layouts have settled.
    QStringList problems()
    {
        window.show();
        QWidget& shown = *window.window();
        QList<QWidget*> parts;
        for (QWidget* widget : shown.findChildren<QWidget*>()) {
            if (widget->isVisibleTo(&shown) && isText(*widget)) {
                parts << widget;
            }
        }
        // Nested layouts pass a new height up one level per turn of the event loop.
        pellix::testing::processEventsUntil(
            [&] { return std::all_of(parts.begin(), parts.end(), [](QWidget* part) { return !roomProblem(*part); }); },
            2000);
        QStringList found;
        for (QWidget* part : parts) {
            if (const std::optional<QString> problem = roomProblem(*part)) {
                found << describe(*part) + QStringLiteral(": ") + *problem;
            }
            for (QWidget* other : parts) {
                if (part < other && section(*part, shown) == section(*other, shown) && !part->isAncestorOf(other) &&
                    !other->isAncestorOf(part) && inWindow(*part, shown).intersects(inWindow(*other, shown))) {
                    found << describe(*part) + QStringLiteral(" lies on ") + describe(*other);
                }
            }
        }
        return found;
    }
};

TEST_P(SettingsLanguagesTest, EveryTextHasItsRoomInEachState)
{
    const auto ready = [this] {
        preferences.setTrusted(true);
        preferences.setListening(true);
    };
    const auto waiting = [this] {
        // The longest texts at once: permission missing, the login item waiting for approval
        // with a failure line under it, and the cloud folder missing.
        loginItem.setStatus(platform::LoginItemStatus::requiresApproval);
        loginItem.failNextCall({QStringLiteral("Permission denied"), QString()});
        preferences.setLoginEnabled(true);
        preferences.setICloudSync(true);
    };
    const auto failing = [this] {
        preferences.setTrusted(true);
        preferences.setRuntimeError(
            Zintor::localized(QT_TRANSLATE_NOOP("Localizable", "键盘监听不可用，请检查权限后重启。")));
    };
    const auto conflicting = [this] {
        preferences.setTrusted(true);
        preferences.setConflictingApp(QStringLiteral("Brevox"));
    };
    const struct {
        const char* name;
        std::function<void()> arrange;
    } states[] = {{"ready", ready}, {"waiting", waiting}, {"failing", failing}, {"conflicting", conflicting}};
    for (const auto& state : states) {
        state.arrange();
        const QStringList found = problems();
        EXPECT_TRUE(found.isEmpty()) << state.name << ":\n" << found.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SettingsLanguagesTest,
                         ::testing::Values(TextLanguage::english, TextLanguage::traditionalChinese,
                                           TextLanguage::simplifiedChinese),
                         [](const auto& info) {
                             switch (info.param) {
                             case TextLanguage::english:
                                 return std::string("English");
                             case TextLanguage::traditionalChinese:
                                 return std::string("TraditionalChinese");
                             case TextLanguage::simplifiedChinese:
                                 break;
                             }
                             return std::string("SimplifiedChinese");
                         });

}  // namespace
