// The appearance audit as a process of its own on a real X server, with trayer as the tray
// host: what it prints, writes and leaves behind, and how it ends.
#include "AppearanceAuditHost.h"

#include <Trayer.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSwitch = QStringLiteral("--verify-dark-theme");
const QByteArray kFailure = "Appearance audit failed: ";
// Must equal the prefix in defaultFolderOfThisProcess(): the folder is planted under that one and
// looked up under this one.
const QString kDefaultFolderPrefix = QStringLiteral("/tmp/orvel-appearance-audit-");

std::string lines(const QList<QByteArray>& all)
{
    // Joined into one string, so that a failed comparison prints both lists in full.
    return all.join('\n').toStdString();
}

struct HostRun {
    qint64 pid = 0;
    // Stays -1 unless the host exits normally, so a crash or a kill is not mistaken for an exit
    // code.
    int status = -1;
    QList<QByteArray> output;
    QList<QByteArray> failures;  // whole lines of the audit on standard error
};

// "<prefix><pid>" for the calling process, written without allocating: it runs in the child
// between fork and exec.
void defaultFolderOfThisProcess(char (&path)[64])
{
    static constexpr char prefix[] = "/tmp/orvel-appearance-audit-";
    char digits[24];
    int count = 0;
    // Collects the digits from the last to the first: 4071 is stored as 1, 7, 0, 4, and the loop
    // at the end copies them backwards. The prefix takes 28 of the 64 characters, which leaves
    // ample room for the digits and the closing zero.
    for (long pid = ::getpid(); pid > 0; pid /= 10) {
        digits[count++] = static_cast<char>('0' + pid % 10);
    }
    std::size_t at = 0;
    // The loop also visits the zero that ends the literal; copied, it would end the path before
    // the digits.
    for (const char c : prefix) {
        if (c != '\0') {
            path[at++] = c;
        }
    }
    while (count > 0) {
        path[at++] = digits[--count];
    }
    path[at] = '\0';
}

// Reads every fourth pixel both ways, so 200 by 100 gives 50 * 25 = 1250 samples. An image that
// failed to load has no pixels and gives 0, so the test checks size or isNull() before it compares
// lightness.
double meanLightness(const QImage& image)
{
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            sum += image.pixelColor(x, y).lightnessF();
            ++samples;
        }
    }
    return samples ? sum / samples : 0;
}

class AppearanceAuditDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host receives these two through its environment and needs them in place; the
        // evidence folder is only named, not made here.
        ASSERT_TRUE(QDir().mkpath(temporaryFolder()));
        ASSERT_TRUE(QDir().mkpath(configHome()));
    }

    QString evidence() const { return scratch_.filePath(QStringLiteral("evidence")); }
    QString temporaryFolder() const { return scratch_.filePath(QStringLiteral("tmp")); }
    QString configHome() const { return scratch_.filePath(QStringLiteral("config")); }
    QString scratchPath(const QString& name) const { return scratch_.filePath(name); }

    // Runs the host to its end (killed by its pid past the deadline). beforeExec runs in the
    // child between fork and exec; terminateAfterFirstCapture sends SIGTERM once the first
    // "SCREENSHOT: " line is out.
    HostRun run(const QStringList& arguments, std::function<void()> beforeExec = {},
                bool terminateAfterFirstCapture = false) const
    {
        QProcess host;
        // Starts from the surrounding environment, so that DISPLAY still reaches the host, and
        // then replaces what the run must control.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), temporaryFolder());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        // Without a bus the toolkit docks its tray icon through XEmbed.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/pellix-no-bus"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        host.setProcessEnvironment(environment);
        if (beforeExec) {
            host.setChildProcessModifier(beforeExec);
        }
        host.start(QStringLiteral(APPEARANCE_AUDIT_HOST), arguments);
        EXPECT_TRUE(host.waitForStarted(10'000));

        HostRun result;
        // Read while the host is running, because processId() is 0 after it ends; the planted
        // folder is found by this number.
        result.pid = host.processId();
        QByteArray output;
        if (terminateAfterFirstCapture) {
            // Output can arrive in pieces, so the search covers all of it so far. The wait fails
            // on a timeout or when the host ends, and the expectation below reports the missing
            // line.
            while (!output.contains("SCREENSHOT: ") && host.waitForReadyRead(30'000)) {
                output += host.readAllStandardOutput();
            }
            EXPECT_TRUE(output.contains("SCREENSHOT: "));
            host.terminate();
        }
        if (!host.waitForFinished(90'000)) {
            // Recorded without leaving the function, so the host is still killed and waited for
            // and no process stays behind.
            ADD_FAILURE() << "the host did not end";
            host.kill();
            host.waitForFinished(10'000);
        }
        result.status = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        // Appended, since the loop above has already taken its part out of the buffer.
        output += host.readAllStandardOutput();
        result.output = output.split('\n');
        // "a\nb\n" splits into "a", "b" and an empty piece; without the empty ones, size() is the
        // number of lines printed.
        result.output.removeAll(QByteArray());
        const QByteArray errors = host.readAllStandardError();
        for (const QByteArray& line : errors.split('\n')) {
            // The toolkit may write its own warnings to standard error; only the audit's lines
            // count.
            if (line.startsWith(kFailure)) {
                result.failures.append(line);
            }
        }
        return result;
    }

    // The audit's settings suite lives in the child's temporary folder, and goes with it.
    void expectNoSuiteLeft() const
    {
        // The names are joined and compared with an empty string, so a failure shows what stayed
        // behind.
        EXPECT_EQ(QDir(temporaryFolder())
                      .entryList({QStringLiteral("pellix-defaults-*")}, QDir::NoDotAndDotDot | QDir::AllEntries)
                      .join(u' ')
                      .toStdString(),
                  "");
    }

    QJsonObject summary() const
    {
        QFile file(QDir(evidence()).filePath(QStringLiteral("summary.json")));
        // Does not end the test: an unreadable file gives an empty object, and the callers' checks
        // on its values then fail as well.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Each test has a fixture of its own, hence a fresh folder, which is removed with its contents
    // afterwards.
    QTemporaryDir scratch_;
};

TEST_F(AppearanceAuditDesktop, APassingRunCapturesEverySceneAndLeavesTheTrayIconDocked)
{
    // Started before the host and kept until the end of the test, so the icon has somewhere to
    // dock for the whole run.
    const pellix::testing::Trayer trayer("top");
    ASSERT_TRUE(trayer.running());
    const HostRun result = run({kSwitch, QStringLiteral("--evidence-dir"), evidence(), QStringLiteral("--with-tray")});
    ASSERT_EQ(result.status, 0) << result.output.join('\n').toStdString();
    EXPECT_EQ(lines(result.failures), "");

    // The order counts too: all three scenes in one scheme before the next, nine lines from
    // first-light.png to second-light-restored.png, and then the line about the tray.
    QList<QByteArray> expected;
    for (const char* scheme : {"light", "dark", "light-restored"}) {
        for (const char* scene : {"first", "status-menu", "second"}) {
            expected.append("SCREENSHOT: " + QFile::encodeName(evidence()) + '/' + scene + '-' + scheme + ".png");
        }
    }
    expected.append(AppearanceAuditHost::kTrayDocked);
    EXPECT_EQ(lines(result.output), lines(expected));

    const auto image = [this](const QString& scene, const char* scheme) {
        return QImage(QDir(evidence()).filePath(scene + u'-' + QLatin1String(scheme) + QStringLiteral(".png")));
    };
    for (const char* scheme : {"light", "dark", "light-restored"}) {
        // Captures are expected at twice the scene's size in each direction.
        EXPECT_EQ(image(QStringLiteral("first"), scheme).size(), AppearanceAuditHost::kFirstSceneSize * 2);
        EXPECT_EQ(image(QStringLiteral("second"), scheme).size(), AppearanceAuditHost::kSecondSceneSize * 2);
        EXPECT_FALSE(image(QStringLiteral("status-menu"), scheme).isNull());
    }
    // Lightness runs from 0 to 1, and dark has to be lower by more than 0.2: 0.30 against 0.55
    // passes, 0.40 against 0.55 does not. The status menu below only has to be darker, by no set
    // margin.
    EXPECT_LT(meanLightness(image(QStringLiteral("first"), "dark")) + 0.2,
              meanLightness(image(QStringLiteral("first"), "light")));
    EXPECT_LT(meanLightness(image(QStringLiteral("status-menu"), "dark")),
              meanLightness(image(QStringLiteral("status-menu"), "light")));

    const QJsonObject written = summary();
    EXPECT_EQ(written.value(QStringLiteral("status")).toString(), u"passed");
    EXPECT_EQ(written.value(QStringLiteral("captures")).toArray().size(), 9);
    expectNoSuiteLeft();
}

TEST_F(AppearanceAuditDesktop, AFailingSceneEndsWithOneLineAndStatusOne)
{
    const HostRun result =
        run({kSwitch, QStringLiteral("--evidence-dir"), evidence(), QStringLiteral("--fail-second-in-dark")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(lines(result.failures), lines({kFailure + "second cannot be shown"}));
    const QJsonObject written = summary();
    EXPECT_EQ(written.value(QStringLiteral("status")).toString(), u"failed");
    // Captures made before the failure stay in the summary, and standard output has one line for
    // each of them.
    EXPECT_EQ(written.value(QStringLiteral("captures")).toArray().size(), 3);
    EXPECT_EQ(result.output.size(), 3);
    expectNoSuiteLeft();
}

TEST_F(AppearanceAuditDesktop, TerminatingTheHostEndsTheAuditAsFailed)
{
    const HostRun result = run({kSwitch, QStringLiteral("--evidence-dir"), evidence()}, {}, true);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(lines(result.failures), lines({kFailure + "Cancelled: the application quit before the audit ended"}));
    const QJsonObject written = summary();
    EXPECT_EQ(written.value(QStringLiteral("status")).toString(), u"failed");
    // How many captures are done when the signal takes effect varies from run to run, so the
    // summary is compared with the lines printed and not with a fixed number.
    EXPECT_EQ(written.value(QStringLiteral("captures")).toArray().size(), result.output.size());
    expectNoSuiteLeft();
}

// Runs without an evidence folder, so the host falls back on its default one, named after its pid.
// The plant is made between fork and exec; exec keeps the pid, so the name is right and the folder
// is there before the host's own code starts.
TEST_F(AppearanceAuditDesktop, APlantedDefaultFolderIsRefused)
{
    const QString linkTarget = scratchPath(QStringLiteral("planted-target"));
    ASSERT_TRUE(QDir().mkpath(linkTarget));
    // Encoded ahead of the fork, so the child only reads a finished buffer; the lambda holds its
    // own copy.
    const QByteArray nativeTarget = QFile::encodeName(linkTarget);
    struct Case {
        const char* what;
        std::function<void()> plant;
        QString writtenThrough;  // the folder whose files would be the audit's
    };
    const Case cases[] = {
        {"a link to another folder",
         [nativeTarget] {
             char path[64];
             defaultFolderOfThisProcess(path);
             [[maybe_unused]] const int linked = ::symlink(nativeTarget.constData(), path);
         },
         linkTarget},
        {"a folder anybody may write to",
         [] {
             char path[64];
             defaultFolderOfThisProcess(path);
             // The umask trims the mode given to mkdir(), for example 0777 to 0755 under 022, so
             // chmod() sets it again in full.
             if (::mkdir(path, 0777) == 0) {
                 ::chmod(path, 0777);
             }
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun result = run({kSwitch}, c.plant);
        const QString planted = kDefaultFolderPrefix + QString::number(result.pid);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(lines(result.failures),
                  lines({kFailure + "Evidence folder is not private: " + QFile::encodeName(planted)}));
        // Files written through the link would appear in its target; in the other case they would
        // lie in the planted folder itself.
        const QString through = c.writtenThrough.isEmpty() ? planted : c.writtenThrough;
        EXPECT_EQ(QDir(through).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ').toStdString(), "");
        EXPECT_TRUE(QFileInfo(planted).isSymLink() || QFileInfo(planted).isDir()) << "the plant went missing";
        // The plants lie outside the scratch folder and have to be removed by hand. The link is
        // tested first, since isDir() also follows a link to a folder; removing it leaves the
        // target alone.
        if (QFileInfo(planted).isSymLink()) {
            QFile::remove(planted);
        } else {
            QDir().rmdir(planted);
        }
        expectNoSuiteLeft();
    }
}

}  // namespace
