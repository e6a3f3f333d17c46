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
    void SetUp() override { qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit()); }

private:
    QTemporaryDir folder_;
};

const auto* const configHome = ::testing::AddGlobalTestEnvironment(new PrivateConfigHome);

const QString auditSwitch = QStringLiteral("--verify-dark-theme");

}  // namespace

TEST(OrvelAppearanceAudit, RequestedOnlyByTheWholeSwitch)
{
    struct Case {
        QStringList arguments;
        bool requested;
    };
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
    EXPECT_EQ(OrvelAppearanceAudit::defaults({QStringLiteral("Pellix")}, 812), platform::standardDefaults());
    EXPECT_EQ(OrvelAppearanceAudit::defaults(), platform::standardDefaults());
}

TEST(OrvelAppearanceAudit, WithTheSwitchAnIsolatedSuitePerProcess)
{
    const QStringList arguments{QStringLiteral("Pellix"), auditSwitch};
    const auto audit = OrvelAppearanceAudit::defaults(arguments, 812);
    EXPECT_EQ(audit->suiteName(), u"appearance-audit-812");
    audit->setValue(QStringLiteral("appearance"), QStringLiteral("dark"));

    EXPECT_FALSE(platform::standardDefaults()->object(QStringLiteral("appearance")).isValid());
    EXPECT_FALSE(QFile::exists(platform::standardDefaultsFilePath()));

    const auto again = OrvelAppearanceAudit::defaults(arguments, 812);
    EXPECT_NE(again, audit);
    EXPECT_EQ(again->object(QStringLiteral("appearance")), QVariant(QStringLiteral("dark")));
}

TEST(OrvelAppearanceAudit, SuiteFolderIsPrivateAndGoneWhenTheProcessEnds)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(AUDIT_SUITE_PROBE), {auditSwitch});
    ASSERT_TRUE(probe.waitForStarted(10'000));
    QByteArray output;
    while (output.count('\n') < 2 && probe.waitForReadyRead(30'000)) {
        output += probe.readAllStandardOutput();
    }
    const QList<QByteArray> lines = output.split('\n');
    ASSERT_GE(lines.size(), 2) << output.toStdString();
    EXPECT_EQ(lines[0].toStdString(), "appearance-audit-" + std::to_string(probe.processId()));

    const QFileInfo suiteFile(QString::fromLocal8Bit(lines[1]));
    const QString folder = suiteFile.absolutePath();
    EXPECT_TRUE(suiteFile.isFile()) << suiteFile.filePath().toStdString();
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                 | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_NE(folder, QDir::tempPath());

    probe.write("\n");
    probe.closeWriteChannel();
    ASSERT_TRUE(probe.waitForFinished(30'000));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}
