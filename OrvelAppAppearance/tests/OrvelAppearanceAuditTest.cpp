/*
 * Checks that one command line switch decides whether settings go to the user's standard store or
 * to a throwaway suite named after the process. The first tests call the class directly and
 * compare the stores it returns. The later ones start a separate probe program, because the
 * suite's folder has to vanish when its process ends, and that can only be seen from outside. The
 * probe prints the suite name and file, waits while a test inspects the disk, then exits. A
 * private XDG_CONFIG_HOME covers the whole run.
 */
#include <OrvelAppAppearance/OrvelAppearanceAudit.h>

#include <platform/StandardDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using OrvelAppAppearance::OrvelAppearanceAudit;

namespace {

// Keeps the standard store of this test process away from the user's own settings.
class PrivateConfigHome final : public ::testing::Environment {
public:
    // Environments are set up before the first test runs, so the variable is in place before a
    // test asks for the standard store. Probes started with the system environment inherit it.
    void SetUp() override { qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit()); }

private:
    QTemporaryDir folder_;
};

// Registered during static initialization, which needs no main of its own. googletest takes
// ownership and deletes the object at the end, and the temporary folder goes with it.
const auto* const configHome = ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);

const QString auditSwitch = QStringLiteral("--verify-dark-theme");

}  // namespace

TEST(OrvelAppearanceAudit, RequestedOnlyByTheWholeSwitch)
{
    struct Case {
        QStringList arguments;
        bool requested;
    };
    // The switch counts at either position after the program name, but only as an exact argument:
    // a value behind it, other letter case or a leading space makes it a different word.
    const Case cases[] = {
        {{QStringLiteral("Pellix")}, false},
        {{QStringLiteral("Pellix"), auditSwitch}, true},
        {{QStringLiteral("Pellix"), auditSwitch, QStringLiteral("--evidence-dir"), QStringLiteral("/tmp/e")}, true},
        {{QStringLiteral("Pellix"), QStringLiteral("--evidence-dir"), QStringLiteral("/tmp/e"), auditSwitch}, true},
        {{QStringLiteral("Pellix"), QStringLiteral("--verify-dark-theme=1")}, false},
        {{QStringLiteral("Pellix"), QStringLiteral("--VERIFY-DARK-THEME")}, false},
        {{QStringLiteral("Pellix"), QStringLiteral(" --verify-dark-theme")}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAppearanceAudit::requested(c.arguments), c.requested) << c.arguments.join(u' ').toStdString();
    }
    EXPECT_FALSE(OrvelAppearanceAudit::requested());
}

TEST(OrvelAppearanceAudit, WithoutTheSwitchTheStandardStore)
{
    // The very same store object is expected, not an equal one; the process number 812 has no
    // effect without the switch.
    EXPECT_EQ(OrvelAppearanceAudit::defaults({QStringLiteral("Pellix")}, 812), platform::standardDefaults());
    EXPECT_EQ(OrvelAppearanceAudit::defaults(), platform::standardDefaults());
}

TEST(OrvelAppearanceAudit, WithTheSwitchAnIsolatedSuitePerProcess)
{
    const QStringList arguments{QStringLiteral("Pellix"), auditSwitch};
    const auto audit = OrvelAppearanceAudit::defaults(arguments, 812);
    EXPECT_EQ(audit->suiteName(), u"appearance-audit-812");
    audit->setValue(QStringLiteral("appearance"), QStringLiteral("dark"));

    // Neither the standard store in memory nor its file may show the value just written. The file
    // check also relies on no test in this process writing to the standard store.
    EXPECT_FALSE(platform::standardDefaults()->object(QStringLiteral("appearance")).isValid());
    EXPECT_FALSE(QFile::exists(platform::standardDefaultsFilePath()));

    // A second call gives a new object that still reads the value, so the two share the suite
    // itself and not merely a cached instance.
    const auto again = OrvelAppearanceAudit::defaults(arguments, 812);
    EXPECT_NE(again, audit);
    EXPECT_EQ(again->object(QStringLiteral("appearance")), QVariant(QStringLiteral("dark")));
}

namespace {

struct ProbeRun {
    QString suiteName;
    QString suiteFile;
};

// Starts the probe with the audit switch, hands its first two lines to whileRunning, then lets
// it exit and waits for the end.
template <typename WhileRunning> void runProbe(const QProcessEnvironment& environment, WhileRunning whileRunning)
{
    // Each ASSERT below returns early from this function; the QProcess destructor then kills a
    // probe that is still running.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(AUDIT_SUITE_PROBE), {auditSwitch});
    ASSERT_TRUE(probe.waitForStarted(10'000));
    QByteArray output;
    // Output can arrive in pieces, so reading goes on until two newlines are in. The wait fails on
    // a timeout or when the probe ends, which leaves the loop with whatever came.
    while (output.count('\n') < 2 && probe.waitForReadyRead(30'000)) {
        output += probe.readAllStandardOutput();
    }
    // An empty second line survives the split as an empty string, which is how a suite without a
    // file is reported.
    const QList<QByteArray> lines = output.split('\n');
    ASSERT_GE(lines.size(), 2) << output.toStdString();
    EXPECT_EQ(lines[0].toStdString(), "appearance-audit-" + std::to_string(probe.processId()));
    whileRunning(ProbeRun{QString::fromLocal8Bit(lines[0]), QString::fromLocal8Bit(lines[1])});

    probe.write("\n");
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(30'000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
}

}  // namespace

TEST(OrvelAppearanceAudit, SuiteFolderIsPrivateAndGoneWhenTheProcessEnds)
{
    QString folder;
    runProbe(QProcessEnvironment::systemEnvironment(), [&](const ProbeRun& run) {
        const QFileInfo suiteFile(run.suiteFile);
        // Kept outside the lambda, since the folder has to be looked up again once the probe has
        // ended.
        folder = suiteFile.absolutePath();
        EXPECT_TRUE(suiteFile.isFile()) << run.suiteFile.toStdString();
        EXPECT_NE(folder, QDir::tempPath());
        const auto groupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The mask keeps only the group and other bits: 0700 leaves nothing and passes, while 0750
        // leaves read and execute for the group and fails.
        EXPECT_EQ(QFileInfo(folder).permissions() & groupOrOther, QFileDevice::Permissions());
    });
    // A failed ASSERT inside runProbe returns only from there. Without this check an empty path
    // would pass the next line, as it does not exist either.
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}

TEST(OrvelAppearanceAudit, PrivateFolderNeverLandsOutsideTheTemporaryFolder)
{
    QTemporaryDir scratch;
    // Opening for writing creates the file; the temporary QFile closes it again at the end of the
    // statement.
    QFile(scratch.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    struct Case {
        QString tmpdir;
        QString expectedParent;  // empty: no folder can be made, the suite stays in memory
    };
    const Case cases[] = {
        {scratch.filePath(QStringLiteral("missing")), QStringLiteral("/tmp")},
        {scratch.filePath(QStringLiteral("file")), QString()},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that nothing left by one probe can affect the check of
        // the next.
        QTemporaryDir configHome;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), c.tmpdir);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        runProbe(environment, [&](const ProbeRun& run) {
            // The suite file sits in the private folder, which sits in the temporary folder.
            const QString parent =
                run.suiteFile.isEmpty() ? QString() : QFileInfo(QFileInfo(run.suiteFile).absolutePath()).absolutePath();
            // For a suite file /tmp/x/s the two steps up give /tmp/x and then /tmp, the expected
            // parent of the first case.
            EXPECT_EQ(parent, c.expectedParent) << run.suiteFile.toStdString();
        });
        // The user's standard settings stay untouched either way.
        EXPECT_EQ(QDir(configHome.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}
