// The appearance audit in this process, in virtual time: its host's scheduler is a manual one
// and the process's end is only counted.
#include <OrvelAppAppearance/OrvelAppearanceAudit.h>
#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/QtAppearanceApplier.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

using OrvelAppAppearance::OrvelAppearanceAudit;
using platform::WindowAppearance;
using Scene = OrvelAppearanceAudit::Scene;

namespace {

// Arguments given to the audit in its host's list. Without this switch start() returns null, which
// the first test checks.
const QString kSwitch = QStringLiteral("--verify-dark-theme");
const QString kEvidenceSwitch = QStringLiteral("--evidence-dir");
// Captures come out at twice this size, 360 by 240 pixels, so the image checks multiply by 2.
const QSize kSceneSize(180, 120);

// The application's real light and dark palettes, remembering the order they were asked for;
// with systemGoesDark, going back to the system look gives the dark palette instead.
class TestApplier final : public platform::AppearanceApplier {
public:
    // The request is recorded before it is changed, so applied and current() show what the caller
    // asked for, even when the palette really set is another one.
    void apply(WindowAppearance appearance) override
    {
        applied.push_back(appearance);
        current_ = appearance;
        // With systemGoesDark set, a request for system reaches the real applier as dark, while
        // light and dark pass through unchanged. current() still answers system, so only the
        // palette gives the difference away.
        real_.apply(appearance == WindowAppearance::system && systemGoesDark ? WindowAppearance::dark : appearance);
    }
    WindowAppearance current() const override { return current_; }
    const QPalette& startupPalette() const { return real_.startupPalette(); }

    // Grows with every call, the tests' own included. Tests that compare it, or its last entry,
    // clear it after their setup so that it holds the audit's requests.
    std::vector<WindowAppearance> applied;
    bool systemGoesDark = false;

private:
    platform::QtAppearanceApplier real_;
    WindowAppearance current_ = WindowAppearance::system;
};

// What the audit reported through its host's callbacks. Tests that run the audit several times
// assign {} between runs, since run() does not reset it and its loop would end at once on an old
// count.
struct Outcome {
    QStringList output;
    QStringList errors;
    int succeeded = 0;
    int failed = 0;
};

// One entry of the summary's captures, reduced to what identifies it. The defaulted comparison
// lets whole vectors be compared, order included.
struct Record {
    QString scene;
    QString scheme;

    bool operator==(const Record&) const = default;
};

// GoogleTest finds this by the type's namespace and prints a mismatch as, say, a/dark instead of a
// dump of the object's bytes.
void PrintTo(const Record& record, std::ostream* out)
{
    *out << record.scene.toStdString() << '/' << record.scheme.toStdString();
}

// What a scene does when it is asked to show its window.
enum class SceneBehaviour {
    plain,
    staysLight,
    neverOnScreen,
    noWindow,
    reportsFailure,
    throws,
};

class AppearanceAuditRunTest : public ::testing::Test {
protected:
    // Also called by tests between their cases, as the palette and the shared menu outlive a
    // single run. It leaves shown_, outcome_, statusMenu_ and tray_ alone, so a test that loops
    // resets those itself where it matters.
    void TearDown() override
    {
        // A case can fail with the status menu still open, as when Escape is swallowed; it must
        // not stay open into the next case.
        OrvelAppAppearance::OrvelMenu::shared().close();
        // The flag goes first: with it still set, asking for the system look would leave the dark
        // palette in place for the next test.
        applier_.systemGoesDark = false;
        applier_.apply(WindowAppearance::system);
    }

    // A scene of a plain window; behaviour applies only in the scheme given (every scheme when
    // empty).
    Scene scene(const QString& name, SceneBehaviour behaviour = SceneBehaviour::plain, int inScheme = -1)
    {
        return Scene{name, [this, name, behaviour, inScheme](const Scene::Shown& shown, const Scene::Failed& failed) {
                         // Counts the calls per name from 0, so 0 is light, 1 is dark and 2 is
                         // light restored. The map starts an unknown name at zero. The count runs
                         // on over several audits unless the test clears shown_.
                         const int scheme = ++shown_[name] - 1;
                         // A negative inScheme applies the behaviour at each call; otherwise it
                         // applies at that one call and the scene is plain at the others.
                         const SceneBehaviour now =
                             inScheme < 0 || inScheme == scheme ? behaviour : SceneBehaviour::plain;
                         switch (now) {
                         case SceneBehaviour::reportsFailure:
                             failed(name + QStringLiteral(" could not be shown"));
                             return;
                         case SceneBehaviour::throws:
                             // Leaves the scene's function without calling either callback. The
                             // audit has to turn the exception into its failure message, here "b
                             // threw".
                             throw std::runtime_error(name.toStdString() + " threw");
                         case SceneBehaviour::noWindow:
                             shown(nullptr);
                             return;
                         // The other behaviours need a real window and differ only in how it is
                         // set up below.
                         default:
                             break;
                         }
                         auto window = std::make_unique<QLabel>(name);
                         // The background is painted from the palette, so the captured pixels
                         // follow the scheme.
                         window->setAutoFillBackground(true);
                         window->resize(kSceneSize);
                         if (now == SceneBehaviour::staysLight) {
                             // A palette set on the widget itself wins over the application's, so
                             // the window stays white when the scheme turns dark.
                             window->setPalette(QPalette(Qt::white));
                         }
                         if (now == SceneBehaviour::neverOnScreen) {
                             // Qt then treats the window as shown without putting it on the
                             // screen, so the audit gets a valid widget that it cannot find there.
                             window->setAttribute(Qt::WA_DontShowOnScreen);
                         }
                         shown(window.get());
                         // The audit receives only a raw pointer and uses the window after this
                         // function returns. Keeping it in the fixture stops it from being
                         // destroyed here.
                         windows_.push_back(std::move(window));
                     }};
    }

    // Gives the audit a status menu to open. Rows are appended, so a second call with rows needs
    // statusMenu_ cleared first; without rows the menu is bound but empty.
    void bindStatusMenu(bool withRows = true)
    {
        if (withRows) {
            statusMenu_.addAction(QStringLiteral("Settings…"));
            statusMenu_.addSeparator();
            statusMenu_.addAction(QStringLiteral("Quit"));
        }
        tray_ = std::make_unique<QSystemTrayIcon>();
        OrvelAppAppearance::OrvelStatusMenu::attach(tray_.get(), &statusMenu_);
    }

    QStringList evidenceArguments() const { return {QStringLiteral("Pellix"), kSwitch, kEvidenceSwitch, folder()}; }
    QString folder() const { return evidence_.path(); }

    // Runs the audit to its end, in virtual time, with the event loop turning between steps.
    std::shared_ptr<OrvelAppAppearance::AppearanceAuditRun> run(std::vector<Scene> scenes, QStringList arguments,
                                                                bool hasScreen = true)
    {
        // The callbacks hold this fixture, and the audit works with its scheduler and applier, so
        // the returned run must not outlive the test.
        auto audit = OrvelAppearanceAudit::start(
            std::move(scenes), OrvelAppearanceAudit::Host{
                                   .arguments = std::move(arguments),
                                   .processIdentifier = QCoreApplication::applicationPid(),
                                   .scheduler = scheduler_,
                                   .appearance = applier_,
                                   .systemPalette = applier_.startupPalette(),
                                   .hasScreen = [hasScreen] { return hasScreen; },
                                   .printOutput = [this](const QString& line) { outcome_.output.append(line); },
                                   .printError = [this](const QString& line) { outcome_.errors.append(line); },
                                   .succeed = [this] { ++outcome_.succeeded; },
                                   .fail = [this] { ++outcome_.failed; },
                               });
        // Stops at the first reported end, or at once when no audit was started. The limit of 400
        // turns of 0.05 is 20 units of virtual time; an audit that hangs leaves both counts at 0,
        // and the caller's expectation fails instead of the test never ending.
        for (int turn = 0; audit && turn < 400 && outcome_.succeeded + outcome_.failed == 0; ++turn) {
            // Qt's real events, such as showing and painting, are delivered before the virtual
            // clock moves, so a step that comes due finds the windows up to date.
            QCoreApplication::processEvents();
            scheduler_.advance(0.05);
        }
        return audit;
    }

    // Reads what the last run wrote to that folder. If the file is missing, the expectation fails
    // but the test goes on with an empty object, so later checks fail too rather than crash.
    QJsonObject summary(const QString& in) const
    {
        QFile file(QDir(in).filePath(QStringLiteral("summary.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QJsonObject summary() const { return summary(folder()); }

    static std::vector<Record> records(const QJsonObject& summary)
    {
        // Keeps the order of the captures in the file, which is the order the tests compare.
        std::vector<Record> all;
        for (const QJsonValue& capture : summary.value(QStringLiteral("captures")).toArray()) {
            all.push_back({capture[QStringLiteral("scene")].toString(), capture[QStringLiteral("scheme")].toString()});
        }
        return all;
    }

    // Checks that a failure is told once and in three places: one error line with the prefix, one
    // call of fail and none of succeed, and a summary with the bare message. It reads the
    // fixture's folder, so the run must have used evidenceArguments().
    void expectFailure(const QString& message)
    {
        EXPECT_EQ(outcome_.errors, QStringList{QStringLiteral("Appearance audit failed: ") + message});
        EXPECT_EQ(outcome_.failed, 1);
        EXPECT_EQ(outcome_.succeeded, 0);
        const QJsonObject written = summary();
        EXPECT_EQ(written.value(QStringLiteral("status")).toString(), u"failed");
        EXPECT_EQ(written.value(QStringLiteral("error")), message);
    }

    QTemporaryDir evidence_;
    platform::ManualScheduler scheduler_;
    TestApplier applier_;
    Outcome outcome_;
    // Declared before tray_, so it is destroyed after the icon that is bound to it.
    QMenu statusMenu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::map<QString, int> shown_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};

// The scheme is the outer loop: for a and b the result is a/light, b/light, a/dark, b/dark,
// a/light-restored, b/light-restored.
std::vector<Record> everyScheme(const QStringList& scenes)
{
    const QString schemes[] = {QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("light-restored")};
    std::vector<Record> all;
    for (const QString& scheme : schemes) {
        for (const QString& scene : scenes) {
            all.push_back({scene, scheme});
        }
    }
    return all;
}

// Averages every fourth pixel in both directions, from 0 for black to 1 for white. An image that
// could not be loaded has no size and gives 0/0, which is not a number, so a comparison with it
// fails.
double meanLightness(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += image.pixelColor(x, y).lightnessF();
        }
    }
    // Equals the number of samples when both sides are multiples of 4: a 360 by 240 capture gives
    // 60 * 90 = 5400.
    return sum / ((image.height() / 4) * (image.width() / 4));
}

}  // namespace

TEST_F(AppearanceAuditRunTest, WithoutTheSwitchNothingHappens)
{
    // The evidence switch alone must not start the audit, nor leave anything in the folder it
    // names.
    EXPECT_EQ(run({scene(QStringLiteral("a"))}, {QStringLiteral("Pellix"), kEvidenceSwitch, folder()}), nullptr);
    EXPECT_TRUE(applier_.applied.empty());
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(QDir(folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(outcome_.output.size() + outcome_.errors.size() + outcome_.succeeded + outcome_.failed, 0);
}

TEST_F(AppearanceAuditRunTest, EveryScenePerSchemeWithTheStatusMenuAfterTheFirst)
{
    // The unbound round has to come first, because nothing resets tray_ once it is bound.
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "status menu bound" : "no status menu");
        TearDown();
        outcome_ = {};
        if (bound) {
            bindStatusMenu();
        }
        // Gives the application a look of its own that is not the system's, so that the audit's
        // last request shows whether it was put back. The list is then cleared of this setup.
        applier_.apply(WindowAppearance::dark);
        applier_.applied.clear();

        run({scene(QStringLiteral("a")), scene(QStringLiteral("b"))}, evidenceArguments());
        EXPECT_EQ(outcome_.succeeded, 1);
        EXPECT_EQ(outcome_.errors, QStringList());

        std::vector<Record> expected;
        for (const Record& record : everyScheme({QStringLiteral("a"), QStringLiteral("b")})) {
            expected.push_back(record);
            // The menu is captured once per scheme, right after the first scene. That makes 9
            // records when bound and 6 when not.
            if (bound && record.scene == u"a") {
                expected.push_back({QStringLiteral("status-menu"), record.scheme});
            }
        }
        const QJsonObject written = summary();
        ASSERT_EQ(records(written), expected);
        EXPECT_EQ(written.value(QStringLiteral("status")).toString(), u"passed");
        EXPECT_EQ(written.value(QStringLiteral("error")).toString(), u"");

        // One "SCREENSHOT: " line per file, in the order written, each twice the window's size.
        QStringList screenshots;
        for (const QJsonValue& capture : written.value(QStringLiteral("captures")).toArray()) {
            const QString path = capture[QStringLiteral("screenshot")].toString();
            screenshots.append(QStringLiteral("SCREENSHOT: ") + path);
            const Record record{capture[QStringLiteral("scene")].toString(),
                                capture[QStringLiteral("scheme")].toString()};
            EXPECT_EQ(path, QDir(folder()).filePath(record.scene + u'-' + record.scheme + QStringLiteral(".png")));
            const QImage image(path);
            EXPECT_EQ(image.size(),
                      QSize(capture[QStringLiteral("width")].toInt(), capture[QStringLiteral("height")].toInt()));
            // The menu's size comes from its rows, so it is only checked against the width and
            // height in the summary.
            if (record.scene != u"status-menu") {
                EXPECT_EQ(image.size(), kSceneSize * 2) << path.toStdString();
            }
        }
        EXPECT_EQ(outcome_.output, screenshots);
        EXPECT_LT(meanLightness(QImage(QDir(folder()).filePath(QStringLiteral("a-dark.png")))),
                  meanLightness(QImage(QDir(folder()).filePath(QStringLiteral("a-light.png")))));

        // Light, dark, light, the system's look, and back to what the application had.
        EXPECT_EQ(applier_.applied, (std::vector<WindowAppearance>{WindowAppearance::light, WindowAppearance::dark,
                                                                   WindowAppearance::light, WindowAppearance::system,
                                                                   WindowAppearance::dark}));
        // shown_ is not cleared between the rounds: 3 calls after the first, 6 after the second.
        EXPECT_EQ(shown_[QStringLiteral("a")], 3 * (bound ? 2 : 1));
    }
}

TEST_F(AppearanceAuditRunTest, TheSummaryListsItsKeysSortedWithItsConstants)
{
    run({scene(QStringLiteral("a"))}, evidenceArguments());
    QFile file(QDir(folder()).filePath(QStringLiteral("summary.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();

    // The order is looked for in the raw text, since a parsed QJsonObject sorts its keys itself
    // and would hide a wrong order. The five keys after captures are those of a capture.
    const char* const order[] = {"\"captures\"",
                                 "\"height\"",
                                 "\"scene\"",
                                 "\"scheme\"",
                                 "\"screenshot\"",
                                 "\"width\"",
                                 "\"environment\"",
                                 "\"error\"",
                                 "\"liveAppearanceCycle\"",
                                 "\"status\"",
                                 "\"systemAppearanceChanged\""};
    qsizetype at = 0;
    for (const char* key : order) {
        // Each search starts at the previous hit. A key that is absent or stands only earlier
        // gives -1, which is below at and stops the test.
        const qsizetype found = text.indexOf(key, at);
        ASSERT_GE(found, at) << key << " out of order in\n" << text.toStdString();
        at = found;
    }
    const QJsonObject written = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(written.keys().size(), 6);
    EXPECT_EQ(written.value(QStringLiteral("environment")).toString(), u"orvel-linux");
    EXPECT_EQ(written.value(QStringLiteral("systemAppearanceChanged")), false);
    EXPECT_EQ(written.value(QStringLiteral("liveAppearanceCycle")),
              QJsonArray({QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("light-restored")}));
    const QJsonValue width = written.value(QStringLiteral("captures"))[0][QStringLiteral("width")];
    EXPECT_TRUE(width.isDouble());
    EXPECT_EQ(width.toDouble(), kSceneSize.width() * 2);
    EXPECT_TRUE(
        QDir::isAbsolutePath(written.value(QStringLiteral("captures"))[0][QStringLiteral("screenshot")].toString()));
}

TEST_F(AppearanceAuditRunTest, TheFirstEvidenceFolderValueCounts)
{
    QTemporaryDir other;
    const QString nested = other.filePath(QStringLiteral("made/with/parents"));
    const QString fallback =
        QStringLiteral("/tmp/orvel-appearance-audit-") + QString::number(QCoreApplication::applicationPid());
    struct Case {
        QStringList arguments;
        QString folder;
    };
    // In turn: the first of two values wins and its missing parent folders are made; the order of
    // the two switches does not matter; a switch with no value after it falls back to the folder
    // named after the process.
    const Case cases[] = {
        {{QStringLiteral("Pellix"), kSwitch, kEvidenceSwitch, nested, kEvidenceSwitch, folder()}, nested},
        {{QStringLiteral("Pellix"), kEvidenceSwitch, folder(), kSwitch}, folder()},
        {{QStringLiteral("Pellix"), kSwitch, kEvidenceSwitch}, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        outcome_ = {};
        // An audit without scenes passes and still writes its summary, which is enough to see
        // which folder was chosen.
        run({}, c.arguments);
        EXPECT_EQ(outcome_.succeeded, 1);
        EXPECT_EQ(summary(c.folder).value(QStringLiteral("status")).toString(), u"passed");
    }
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/parents")));
    // This folder is not a QTemporaryDir, so it has to be removed by hand.
    QDir(fallback).removeRecursively();
}

TEST_F(AppearanceAuditRunTest, ALinkInTheFolderIsReplacedNotFollowed)
{
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("kept"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    for (const char* name : {"a-light.png", "summary.json"}) {
        // Both names the audit is about to write already exist as links to the file outside.
        // Writing through either would replace its text.
        ASSERT_TRUE(QFile::link(target, QDir(folder()).filePath(QLatin1String(name))));
    }

    run({scene(QStringLiteral("a"))}, evidenceArguments());
    EXPECT_EQ(outcome_.succeeded, 1);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "kept");
    for (const char* name : {"a-light.png", "summary.json"}) {
        const QFileInfo written(QDir(folder()).filePath(QLatin1String(name)));
        // isFile() alone would also hold for a link to a file, so the link is ruled out first.
        EXPECT_FALSE(written.isSymLink()) << name;
        EXPECT_TRUE(written.isFile()) << name;
    }
}

TEST_F(AppearanceAuditRunTest, WithoutAScreenNothingIsCaptured)
{
    // A look other than the default, so that ending on system would be noticed.
    applier_.apply(WindowAppearance::light);
    run({scene(QStringLiteral("a"))}, evidenceArguments(), false);
    expectFailure(QStringLiteral("Window capture requires a screen"));
    EXPECT_TRUE(records(summary()).empty());
    // The screen is checked before any scene is asked for its window, yet the summary is still
    // written.
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(applier_.current(), WindowAppearance::light);
}

TEST_F(AppearanceAuditRunTest, AFailingSceneKeepsWhatWasCaptured)
{
    struct Case {
        SceneBehaviour behaviour;
        QString message;
    };
    const Case cases[] = {
        {SceneBehaviour::reportsFailure, QStringLiteral("b could not be shown")},
        {SceneBehaviour::throws, QStringLiteral("b threw")},
        {SceneBehaviour::staysLight, QStringLiteral("Appearance did not update: b")},
        {SceneBehaviour::noWindow, QStringLiteral("Appearance did not update: b")},
        {SceneBehaviour::neverOnScreen, QStringLiteral("Window is missing from the screen")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        outcome_ = {};
        // Needed for the dark scheme to be call 1 again. Each case shows b twice, so without this
        // the next case would start b at 2 and never misbehave.
        shown_.clear();
        applier_.applied.clear();
        // Fails in the dark scheme, after both light captures and the dark one of a.
        run({scene(QStringLiteral("a")), scene(QStringLiteral("b"), c.behaviour, 1)}, evidenceArguments());
        expectFailure(c.message);
        EXPECT_EQ(records(summary()), (std::vector<Record>{{QStringLiteral("a"), QStringLiteral("light")},
                                                           {QStringLiteral("b"), QStringLiteral("light")},
                                                           {QStringLiteral("a"), QStringLiteral("dark")}}));
        // One screenshot line for each capture that succeeded; the failure goes to the errors.
        EXPECT_EQ(outcome_.output.size(), 3);
        // A failed run also gives back the look it found, which here is the system's.
        EXPECT_EQ(applier_.applied.back(), WindowAppearance::system);
    }
}

TEST_F(AppearanceAuditRunTest, AnAppearanceThatStaysFailsAtTheEnd)
{
    // All three schemes work and are captured; only the return to the system look leaves a dark
    // palette, so the failure comes after the last capture.
    applier_.systemGoesDark = true;
    run({scene(QStringLiteral("a"))}, evidenceArguments());
    expectFailure(QStringLiteral("System appearance was not restored"));
    EXPECT_EQ(records(summary()).size(), 3u);
}

TEST_F(AppearanceAuditRunTest, AStatusMenuThatDoesNotBehaveFails)
{
    // Swallows Escape on its way to the menu.
    class EscapeEater final : public QObject {
    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The type is tested first because only a key event may be cast to QKeyEvent.
            // Returning true ends the event's delivery.
            return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        }
    };
    struct Case {
        bool withRows;
        bool eatEscape;
        QString message;
        std::size_t records;
    };
    // The count tells how far the run got. An empty menu fails on opening, after the first scene's
    // light capture; with Escape swallowed the menu has opened and been captured too, which makes
    // 2.
    const Case cases[] = {
        {false, false, QStringLiteral("Custom status menu did not open"), 1},
        {true, true, QStringLiteral("Escape did not close menu"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TearDown();
        outcome_ = {};
        statusMenu_.clear();
        bindStatusMenu(c.withRows);
        EscapeEater eater;
        if (c.eatEscape) {
            // A filter on the application sees events before their receivers do, so the menu never
            // gets the key.
            qApp->installEventFilter(&eater);
        }
        run({scene(QStringLiteral("a"))}, evidenceArguments());
        qApp->removeEventFilter(&eater);
        expectFailure(c.message);
        EXPECT_EQ(records(summary()).size(), c.records);
    }
}

TEST(AppearanceAuditScenes, TheErrorDialogOffersRetryThenCancel)
{
    const Scene scene = OrvelAppearanceAudit::errorScene();
    EXPECT_EQ(scene.name, u"error-dialog");
    QWidget* window = nullptr;
    scene.show([&window](QWidget* shown) { window = shown; }, [](const QString&) { ADD_FAILURE(); });
    auto* dialog = qobject_cast<QMessageBox*>(window);
    ASSERT_NE(dialog, nullptr);
    // The scene hands over its dialog unshown; showing it is left to the caller.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->text(), u"操作未完成");
    EXPECT_EQ(dialog->informativeText(), u"这是隔离验收中的错误提示，请重试。");
    QStringList buttons;
    for (const QAbstractButton* button : dialog->buttons()) {
        buttons.append(button->text());
    }
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("重试"), QStringLiteral("取消")}));

    // The next scheme's dialog replaces it.
    const QPointer<QWidget> first = window;
    scene.show([&window](QWidget* shown) { window = shown; }, [](const QString&) {});
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(window, nullptr);
}
