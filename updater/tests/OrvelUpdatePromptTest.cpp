/*
 * Checks the wording of the update prompts and the alert window built from them. The prompt tests
 * turn a manifest into an OrvelUpdatePrompt and compare the result with fixed text, so they hold a
 * language scope that settles which translation is used. The alert tests build the widgets from a
 * hand-written prompt, or add release notes to a bare alert, and then read the widget tree back.
 */
#include <OrvelAppUpdater/OrvelUpdateAlert.h>
#include <OrvelAppUpdater/OrvelUpdatePrompt.h>

#include "ManifestFixture.h"
#include "UpdaterLanguageScope.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace OrvelAppUpdater;

namespace {

OrvelUpdateManifest manifestWithNotes(const std::optional<QString>& notes)
{
    // Starts from the fixture's valid manifest, so a test states only the two fields that reach
    // the prompt.
    OrvelUpdateManifest manifest = validManifest();
    manifest.version = QStringLiteral("2.0");
    manifest.releaseNotes = notes;
    return manifest;
}

QStringList buttonTitles(const OrvelUpdateAlert& alert)
{
    QStringList titles;
    for (const QPushButton* button : alert.buttons()) {
        titles.append(button->text());
    }
    return titles;
}

TEST(OrvelUpdatePrompt, OffersAndRestartQuestionInTheUpdaterLanguage)
{
    // Held until the test ends, so the strings resolve in English whatever the locale of the
    // machine.
    const UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "en_US.UTF-8");
    const OrvelUpdateManifest manifest = manifestWithNotes(QStringLiteral("# New"));

    // Comparing whole structs covers the title, detail, notes and both button texts at once. The
    // extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(
        OrvelUpdatePrompt::available(manifest, QStringLiteral("Pellix")),
        (OrvelUpdatePrompt{
            QStringLiteral("Pellix 2.0 is available"),
            QStringLiteral(
                "You can download it now. After verification, the app will ask to restart and finish the update."),
            QStringLiteral("# New"), QStringLiteral("Download Update"), QStringLiteral("Later")}));
    EXPECT_EQ(
        OrvelUpdatePrompt::ready(manifest, QStringLiteral("Pellix")),
        (OrvelUpdatePrompt{QStringLiteral("Pellix 2.0 is ready"), QStringLiteral("Restart the app to finish updating."),
                           QStringLiteral("# New"), QStringLiteral("Restart and Update"), QStringLiteral("Later")}));
}

TEST(OrvelUpdatePrompt, TitleTakesNameAndVersionLiterally)
{
    const UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "zh_CN.UTF-8");
    OrvelUpdateManifest manifest = manifestWithNotes(std::nullopt);
    // Name and version both carry format markers here. Filling the title in must not expand a
    // marker that came in with a value, so both reach the title unchanged.
    manifest.version = QStringLiteral("2.0 %@");
    const OrvelUpdatePrompt prompt = OrvelUpdatePrompt::available(manifest, QStringLiteral("%1$@ App"));
    EXPECT_EQ(prompt.title, QStringLiteral("%1$@ App 2.0 %@ 可更新"));
    EXPECT_EQ(prompt.primary, QStringLiteral("下载更新"));
    EXPECT_EQ(prompt.releaseNotes, std::nullopt);
}

TEST(OrvelUpdateAlert, ShowsThePromptAsPlainTextWithItsButtonsInOrder)
{
    const OrvelUpdatePrompt offer{QStringLiteral("<b>Pellix</b> 2.0"), QStringLiteral("Detail"), std::nullopt,
                                  QStringLiteral("Yes"), QStringLiteral("No")};
    const auto alert = orvelUpdateAlert(offer, OrvelUpdateAlertStyle::informational);
    EXPECT_EQ(alert->windowModality(), Qt::NonModal);
    EXPECT_EQ(alert->parentWidget(), nullptr);
    EXPECT_EQ(alert->messageText(), offer.title);
    EXPECT_EQ(alert->informativeText(), offer.detail);
    EXPECT_EQ(buttonTitles(*alert), (QStringList{"Yes", "No"}));
    EXPECT_TRUE(alert->buttons().front()->isDefault());
    // A QLabel defaults to automatic format detection, which would show "<b>Pellix</b>" in bold.
    // messageText() would look the same either way, so the format needs its own check.
    for (const QLabel* label : alert->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    // Without a secondary text the alert gets one button, and the empty detail must not leave a
    // visible label.
    const OrvelUpdatePrompt notice{QStringLiteral("Failed"), QString(), std::nullopt, QStringLiteral("OK"),
                                   std::nullopt};
    const auto noticeAlert = orvelUpdateAlert(notice, OrvelUpdateAlertStyle::warning);
    EXPECT_EQ(buttonTitles(*noticeAlert), QStringList{"OK"});
    int shownTexts = 0;
    for (const QLabel* label : noticeAlert->findChildren<QLabel*>()) {
        // isHidden() is asked because isVisible() is also false for children of a window that is
        // not on screen.
        shownTexts += !label->isHidden() && !label->text().isEmpty() ? 1 : 0;
    }
    EXPECT_EQ(shownTexts, 1) << "the empty informative text is hidden";
}

TEST(OrvelUpdateAlert, ReleaseNotesOnlyWhenSomethingRemainsAfterTrimming)
{
    // No notes, empty notes and whitespace alone count the same. U+3000 is the ideographic space,
    // so trimming has to reach beyond ASCII.
    for (const std::optional<QString>& blank :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>(" \n\t\u3000\n")}) {
        OrvelUpdateAlert alert(OrvelUpdateAlertStyle::informational);
        addOrvelReleaseNotes(alert, blank);
        EXPECT_EQ(alert.accessoryView(), nullptr);
        EXPECT_EQ(alert.findChild<QTextBrowser*>(), nullptr);
    }

    OrvelUpdateAlert alert(OrvelUpdateAlertStyle::informational);
    // Four leading spaces make a code block; trimmed, they would make a paragraph.
    addOrvelReleaseNotes(alert, QStringLiteral("\n    indented\n"));
    // The cast gives null for a missing accessory as well as for another widget type, and the
    // assertion stops the test before notes is used.
    auto* notes = qobject_cast<QTextBrowser*>(alert.accessoryView());
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->size(), QSize(420, 220));
    EXPECT_TRUE(notes->isReadOnly());
    EXPECT_FALSE(notes->openLinks());
    EXPECT_EQ(notes->document()->documentMargin(), 8);
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("indented\n"));
    QTextCursor cursor(notes->document());
    // charFormat() describes the character before the cursor, so position 1 reads the first
    // letter. The fixed-width family shows that the line became a code block.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

}  // namespace
