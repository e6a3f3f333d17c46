/*
 * Tests the presenter that shows update prompts as windows and reports the user's choice through a
 * completion. Real widgets are driven by clicks, key events and close calls, and each completion
 * appends to a vector, so a missing or repeated answer is visible. The cases cover replacing an
 * open prompt, presenting again from within a completion, and destroying the presenter. Closed
 * windows are deleted through posted events, which the tests deliver themselves.
 */
#include <OrvelAppUpdater/OrvelUpdateAlertPresenter.h>
#include <OrvelAppUpdater/OrvelUpdatePrompt.h>

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace OrvelAppUpdater;

namespace {

// Stands in for the browser: records the addresses the notes ask the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, so it must remain a slot taking one QUrl.
    void open(const QUrl& url) { opened.push_back(url); }
};

// Has two buttons and notes with one web link and one file link. The notice below has a single
// button and no notes, and its title contains a tag that must come back unchanged from
// messageText.
const OrvelUpdatePrompt offer{QStringLiteral("Pellix 2.0 is available"), QStringLiteral("Download it now."),
                              QStringLiteral("[web](https://pellix.example/notes) [file](file:///etc/passwd)"),
                              QStringLiteral("Download Update"), QStringLiteral("Later")};
const OrvelUpdatePrompt notice{QStringLiteral("Update check failed: <b>offline</b>"), QString(), std::nullopt,
                               QStringLiteral("OK"), std::nullopt};

std::vector<OrvelUpdateAlert*> shownAlerts()
{
    std::vector<OrvelUpdateAlert*> alerts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // A closed alert may still be a top-level widget until its deferred deletion runs, hence
        // the visibility test.
        if (auto* alert = qobject_cast<OrvelUpdateAlert*>(window); alert && alert->isVisible()) {
            alerts.push_back(alert);
        }
    }
    return alerts;
}

// Null for several alerts as well as for none, so a non-null result proves that exactly one is
// showing.
OrvelUpdateAlert* theShownAlert()
{
    const std::vector<OrvelUpdateAlert*> alerts = shownAlerts();
    return alerts.size() == 1 ? alerts.front() : nullptr;
}

// Deferred deletions normally wait for the event loop, which these tests do not run.
void deleteFinishedAlerts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// sendEvent delivers synchronously, so the effect can be checked as soon as this returns.
void pressKey(QWidget* receiver, Qt::Key key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(receiver, &press);
}

class AlertPresenter : public testing::Test {
protected:
    // Otherwise closing the only visible window could ask the application to quit.
    void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
    void TearDown() override
    {
        // The presenter goes first, so that an alert it still shows is gone before the check for
        // leftovers.
        presenter_.reset();
        deleteFinishedAlerts();
        EXPECT_TRUE(shownAlerts().empty());
    }

    // The completion keeps a reference, so the vector must outlive any alert that may still
    // answer.
    OrvelUpdateAlertPresenter::Completion recordInto(std::vector<bool>& answers)
    {
        return [&answers](bool answer) { answers.push_back(answer); };
    }

    std::unique_ptr<OrvelUpdateAlertPresenter> presenter_ = std::make_unique<OrvelUpdateAlertPresenter>();
};

TEST_F(AlertPresenter, ButtonsAnswerOnceAndCloseTheWindow)
{
    struct Case {
        const OrvelUpdatePrompt* prompt;
        int button;
        bool answer;
    };
    // The first button means yes, also when it is the only one, and the second means no.
    for (const Case& c : {Case{&notice, 0, true}, Case{&offer, 0, true}, Case{&offer, 1, false}}) {
        std::vector<bool> answers;
        presenter_->present(*c.prompt, OrvelUpdateAlertStyle::informational, recordInto(answers));
        OrvelUpdateAlert* alert = theShownAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->messageText(), c.prompt->title);
        // QPointer turns null when the window is destroyed, which makes the deletion observable
        // without touching a dangling pointer.
        const QPointer<OrvelUpdateAlert> window(alert);
        alert->buttons().at(c.button)->click();
        EXPECT_EQ(answers, std::vector<bool>{c.answer});
        EXPECT_TRUE(shownAlerts().empty());
        deleteFinishedAlerts();
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(AlertPresenter, ClosingOrEscapeDeclinesOnceAndReturnAccepts)
{
    std::vector<bool> closed;
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(closed));
    ASSERT_NE(theShownAlert(), nullptr);
    theShownAlert()->close();
    EXPECT_EQ(closed, std::vector<bool>{false});

    std::vector<bool> escaped;
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(escaped));
    ASSERT_NE(theShownAlert(), nullptr);
    pressKey(theShownAlert(), Qt::Key_Escape);
    EXPECT_EQ(escaped, std::vector<bool>{false});

    std::vector<bool> returned;
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(returned));
    ASSERT_NE(theShownAlert(), nullptr);
    // Return on the focused second button still means the first.
    pressKey(theShownAlert()->buttons().at(1), Qt::Key_Return);
    EXPECT_EQ(returned, std::vector<bool>{true});
    EXPECT_TRUE(shownAlerts().empty());
    // Checked again at the end to catch a late second answer from either of the first two prompts.
    EXPECT_EQ(closed.size() + escaped.size(), 2u);
}

TEST_F(AlertPresenter, NextPromptDeclinesTheOpenOneExactlyOnce)
{
    std::vector<bool> first;
    std::vector<bool> second;
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(first));
    const QPointer<OrvelUpdateAlert> firstWindow(theShownAlert());
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(second));
    // The open prompt is declined within the second present call, while the new one stays
    // unanswered.
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_TRUE(second.empty());
    deleteFinishedAlerts();
    EXPECT_TRUE(firstWindow.isNull());
    ASSERT_NE(theShownAlert(), nullptr);

    theShownAlert()->buttons().at(0)->click();
    // Answering the second prompt must not reach the first completion again.
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(second, std::vector<bool>{true});
}

TEST_F(AlertPresenter, CompletionThatPresentsAgainKeepsTheNewAlert)
{
    std::vector<bool> first;
    std::vector<bool> second;
    // This completion calls present while the presenter is still handling the click on the first
    // alert.
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, [&](bool answer) {
        first.push_back(answer);
        presenter_->present(notice, OrvelUpdateAlertStyle::warning, recordInto(second));
    });
    const QPointer<OrvelUpdateAlert> firstWindow(theShownAlert());
    firstWindow->buttons().at(0)->click();
    // Deleting the old window must not take along the alert that its completion has just shown.
    deleteFinishedAlerts();
    EXPECT_TRUE(firstWindow.isNull());
    ASSERT_NE(theShownAlert(), nullptr);
    EXPECT_EQ(theShownAlert()->messageText(), notice.title);
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_TRUE(second.empty());

    theShownAlert()->buttons().at(0)->click();
    EXPECT_EQ(second, std::vector<bool>{true});
}

TEST_F(AlertPresenter, PromptReplacingOneWhoseCompletionPresentsLeavesNoOrphan)
{
    std::vector<bool> first;
    std::vector<bool> fromCompletion;
    std::vector<bool> last;
    // Presenting the notice declines this offer, whose completion then shows another offer inside
    // the same call. That inner offer has to be declined as well, leaving the notice as the only
    // window.
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, [&](bool answer) {
        first.push_back(answer);
        presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(fromCompletion));
    });
    presenter_->present(notice, OrvelUpdateAlertStyle::warning, recordInto(last));
    EXPECT_EQ(first, std::vector<bool>{false});
    EXPECT_EQ(fromCompletion, std::vector<bool>{false});
    deleteFinishedAlerts();
    ASSERT_NE(theShownAlert(), nullptr);
    EXPECT_EQ(theShownAlert()->messageText(), notice.title);

    theShownAlert()->close();
    EXPECT_EQ(last, std::vector<bool>{false});
    // Closing the notice must add no further answer to the two earlier prompts.
    EXPECT_EQ(first.size() + fromCompletion.size(), 2u);
}

TEST_F(AlertPresenter, DestroyedPresenterTakesItsAlertAlongUnanswered)
{
    std::vector<bool> answers;
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, recordInto(answers));
    const QPointer<OrvelUpdateAlert> window(theShownAlert());
    ASSERT_FALSE(window.isNull());
    presenter_.reset();
    // No posted events are delivered before this check, so the window must be destroyed together
    // with the presenter.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(answers.empty());
}

TEST_F(AlertPresenter, NotesOpenOnlyWebLinks)
{
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file"}) {
        // Registering file as well means that a wrongly opened file link would be recorded instead
        // of reaching the desktop.
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    presenter_->present(offer, OrvelUpdateAlertStyle::informational, [](bool) {});
    ASSERT_NE(theShownAlert(), nullptr);
    auto* notes = theShownAlert()->findChild<QTextBrowser*>();
    ASSERT_NE(notes, nullptr);

    const auto click = [notes](int position) {
        QTextCursor cursor(notes->document());
        cursor.setPosition(position);
        // The cursor rectangle is in viewport coordinates and lies between two characters; two
        // pixels to the right lands on the following one.
        const QPointF point = notes->cursorRect(cursor).center() + QPointF(2, 0);
        QMouseEvent press(QEvent::MouseButtonPress, point, notes->viewport()->mapToGlobal(point), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(notes->viewport(), &press);
        // QTextBrowser follows a link on release, so a press alone would prove nothing.
        QMouseEvent release(QEvent::MouseButtonRelease, point, notes->viewport()->mapToGlobal(point), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(notes->viewport(), &release);
    };
    click(1);  // "web"
    click(5);  // "file": drawn as text, no link
    // Emitting the signal directly skips the drawing step and tests that the receiver itself turns
    // down a file address.
    emit notes->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    for (const char* scheme : {"http", "https", "file"}) {
        // The recorder is a local object, so its handlers must be removed before it goes out of
        // scope.
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    EXPECT_EQ(recorder.opened, std::vector<QUrl>{QUrl(QStringLiteral("https://pellix.example/notes"))});
}

}  // namespace

#include "OrvelUpdateAlertPresenterTest.moc"
