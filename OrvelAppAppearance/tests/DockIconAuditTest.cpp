/*
 * Tests the icon measurement directly on drawn images, then runs the whole audit in a child
 * process. For each process case a settings file may be written first, the host is run to its end,
 * and its exit status, output lines, written files and the palette left in the settings are
 * compared with a table. Both halves rest on the same four numbers, the inclusive left, top, right
 * and bottom of the opaque area, so artwork from 100 up to 924 reads as 100, 100, 923, 923.
 */
#include "DockIconBitmap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <optional>

using OrvelAppAppearance::dockIconBitmap;
using OrvelAppAppearance::opaqueExtremes;

namespace {

using Extremes = std::array<int, 4>;

QImage transparentImage(int side)
{
    // A new QImage holds uninitialised memory, so the fill is what makes it transparent.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

// Pins the threshold from both sides: at alpha 128 the extra column at x = 99 moves the left
// extreme from 100 to 99, at 127 it is ignored.
TEST(DockIconBitmap, HalfAlphaCountsAsOpaque)
{
    struct Case {
        int borderAlpha;
        Extremes expected;
    };
    // A square over the artwork area and one more column to its left, of the given alpha.
    const Case cases[] = {
        {128, {99, 100, 923, 923}},
        {127, {100, 100, 923, 923}},
    };
    for (const Case& c : cases) {
        QImage icon = transparentImage(1024);
        {
            // The inner scope ends the painter before the icon is read. Source mode stores the
            // given alpha as it is instead of blending it.
            QPainter painter(&icon);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(QRect(100, 100, 824, 824), Qt::blue);
            painter.fillRect(QRect(99, 100, 1, 824), QColor(0, 0, 255, c.borderAlpha));
        }
        EXPECT_EQ(opaqueExtremes(dockIconBitmap(icon)), c.expected) << c.borderAlpha;
    }
}

// Doubling takes the near edge from 50 to 100 and the far edge from 462 to 924, so the last opaque
// pixel is 923. Smoothing that spilled half-opaque pixels past the edge would show here.
TEST(DockIconBitmap, ASharp512IconScalesOntoTheArtworkSquare)
{
    QImage icon = transparentImage(512);
    QPainter(&icon).fillRect(QRect(50, 50, 412, 412), QColor(41, 71, 230));

    const QImage bitmap = dockIconBitmap(icon);
    EXPECT_EQ(bitmap.size(), QSize(1024, 1024));
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32);
    EXPECT_EQ(opaqueExtremes(bitmap), (Extremes{100, 100, 923, 923}));
}

// With no opaque pixel the minimums stay at 1024 and the maximums at -1. The transparent icon case
// below expects these numbers in the failure message.
TEST(DockIconBitmap, NothingOpaqueReportsTheStartingExtremes)
{
    EXPECT_EQ(opaqueExtremes(dockIconBitmap(QImage())), (Extremes{1024, 1024, -1, -1}));
    EXPECT_EQ(opaqueExtremes(dockIconBitmap(transparentImage(512))), (Extremes{1024, 1024, -1, -1}));
}

namespace {

const QString kPaletteKey = QStringLiteral("appearance.accentPalette");
const QString kSwitch = QStringLiteral("--verify-dock-icon");
const QByteArray kFailure = "Dock icon verification failed: ";

struct HostRun {
    // Stays -1 for a host that crashed or was killed, which keeps that apart from the exit codes 0
    // and 1 in the table.
    int status = -1;
    QList<QByteArray> output;
    QList<QByteArray> failures;  // the audit's own lines on standard error
    QStringList files;
    QString palette;  // in the settings file afterwards; empty when nothing is stored
};

class DockIconAuditHost {
public:
    // Neither level of this folder exists yet, so the audit has to create both, and a run that
    // writes nothing leaves no folder to list.
    DockIconAuditHost() { output = scratch_.filePath(QStringLiteral("evidence/dock")); }

    // This has to be the path the host derives from XDG_CONFIG_HOME, which run points at the same
    // directory.
    QString settingsFile() const { return configHome_.filePath(QStringLiteral("Pellix/com.corvane.zintor.json")); }

    void storePalette(const QString& raw) const
    {
        // Opening a file for writing does not create its parent folders, and the configuration
        // directory starts empty.
        QDir().mkpath(QFileInfo(settingsFile()).path());
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{kPaletteKey, raw}}).toJson());
    }

    // Leaves an empty regular file behind, so a path below it cannot be made into a folder.
    QString scratchFile(const QString& name) const
    {
        QFile file(scratch_.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    // Runs the host to its end; terminateAfterFirstCapture sends SIGTERM once the first
    // "SCREENSHOT: " line is out.
    HostRun run(const QStringList& arguments, bool terminateAfterFirstCapture = false) const
    {
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps the user's own settings out of the test and lets storePalette decide what the host
        // starts with.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome_.path());
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(DOCK_ICON_AUDIT_HOST), arguments);
        EXPECT_TRUE(host.waitForStarted(10'000));

        QByteArray standardOutput;
        if (terminateAfterFirstCapture) {
            // Output arrives in arbitrary pieces, so the search runs over everything gathered so
            // far. The wait also fails when the host ends early, which stops the loop.
            while (!standardOutput.contains("SCREENSHOT: ") && host.waitForReadyRead(30'000)) {
                standardOutput += host.readAllStandardOutput();
            }
            EXPECT_TRUE(standardOutput.contains("SCREENSHOT: ")) << standardOutput.toStdString();
            host.terminate();
        }
        if (!host.waitForFinished(60'000)) {
            ADD_FAILURE() << "the host did not end";
            // After a kill the process still has to be waited for, so that its status and
            // remaining output can be collected below.
            host.kill();
            host.waitForFinished(10'000);
        }
        // Appends, because the loop above has already consumed the first part of the output.
        standardOutput += host.readAllStandardOutput();

        HostRun result;
        result.status = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        result.output = standardOutput.split('\n');
        // The newline at the end of the output yields an empty last element, which would spoil the
        // exact list comparisons.
        result.output.removeAll(QByteArray());
        for (const QByteArray& line : host.readAllStandardError().split('\n')) {
            // Other lines on standard error, such as toolkit warnings, are dropped so that they
            // cannot fail a case.
            if (line.startsWith(kFailure)) {
                result.failures.append(line.mid(kFailure.size()));
            }
        }
        result.files = QDir(output).entryList(QDir::Files, QDir::Name);
        QFile settings(settingsFile());
        // Without a settings file the palette stays empty, which matches a case that stored none.
        if (settings.open(QIODevice::ReadOnly)) {
            result.palette = QJsonDocument::fromJson(settings.readAll()).object().value(kPaletteKey).toString();
        }
        return result;
    }

    QString output;

private:
    QTemporaryDir configHome_;
    QTemporaryDir scratch_;
};

// The path is encoded as a local file name so that it can be compared byte for byte with the
// host's output.
QByteArray screenshotLine(const QString& folder, const char* palette)
{
    return "SCREENSHOT: " + QFile::encodeName(folder) + "/dock-" + palette + ".png";
}

// Kept in alphabetical order, since run lists the folder sorted by name and the lists are compared
// whole.
const QStringList kAllFiles{
    QStringLiteral("dock-ocean.png"),    QStringLiteral("dock-terracotta.png"),    QStringLiteral("dock-violet.png"),
    QStringLiteral("runtime-ocean.png"), QStringLiteral("runtime-terracotta.png"), QStringLiteral("runtime-violet.png"),
};

}  // namespace

TEST(DockIconAudit, ProcessRuns)
{
    enum Output { kNothing, kPass };
    struct Case {
        const char* name;
        QStringList arguments;  // "OUT" stands for the output folder, "FILE" for a regular file
        QString startingPalette;
        bool terminateAfterFirstCapture;
        Output output;
        QByteArray failure;
        int status;
    };
    const QString out = QStringLiteral("OUT");
    // A switch with a value attached is not the switch, so that run ends with status 0 and writes
    // nothing. The wrong margin spans 40 to 472 of 512, which doubles to 80 and 944 and is
    // reported as 80 and 943. Terracotta is captured first, so its failure comes before any output
    // or file.
    const Case cases[] = {
        {"no switch", {QStringLiteral("--output"), out}, QStringLiteral("violet"), false, kNothing, {}, 0},
        {"switch with a value",
         {QStringLiteral("--output"), out, QStringLiteral("--verify-dock-icon=1")},
         {},
         false,
         kNothing,
         {},
         0},
        {"pass on ocean, switch after other arguments",
         {QStringLiteral("--output"), out, QStringLiteral("--icon"), QStringLiteral("canvas"), kSwitch},
         QStringLiteral("ocean"),
         false,
         kPass,
         {},
         0},
        {"pass on terracotta",
         {kSwitch, QStringLiteral("--output"), out},
         QStringLiteral("terracotta"),
         false,
         kPass,
         {},
         0},
        {"wrong margin on terracotta",
         {kSwitch, QStringLiteral("--output"), out, QStringLiteral("--icon"),
          QStringLiteral("wrong-margin-terracotta")},
         QStringLiteral("ocean"),
         false,
         kNothing,
         "Unexpected bounds: [80, 80, 943, 943]",
         1},
        {"transparent icon",
         {kSwitch, QStringLiteral("--output"), out, QStringLiteral("--icon"), QStringLiteral("transparent")},
         QStringLiteral("violet"),
         false,
         kNothing,
         "Unexpected bounds: [1024, 1024, -1, -1]",
         1},
        {"output under a regular file",
         {kSwitch, QStringLiteral("--output"), QStringLiteral("FILE/out")},
         QStringLiteral("ocean"),
         false,
         kNothing,
         "Cannot create the folder FILE/out: Not a directory",
         1},
        {"terminated midway",
         {kSwitch, QStringLiteral("--output"), out},
         QStringLiteral("ocean"),
         true,
         kNothing,
         "Cancelled: the application quit before the audit ended",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case brings new temporary directories, so no settings or captures
        // carry over.
        const DockIconAuditHost host;
        if (!c.startingPalette.isEmpty()) {
            host.storePalette(c.startingPalette);
        }
        const QString file = host.scratchFile(QStringLiteral("file"));
        QStringList arguments = c.arguments;
        // Replaces text inside the arguments as well, which turns FILE/out into a path below the
        // regular file. The match is case-sensitive, so --output is left alone.
        arguments.replaceInStrings(QStringLiteral("OUT"), host.output);
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        QByteArray failure = c.failure;
        failure.replace("FILE", QFile::encodeName(file));

        const HostRun run = host.run(arguments, c.terminateAfterFirstCapture);

        EXPECT_EQ(run.status, c.status);
        // An expected failure must be reported exactly once, and a run without one must report
        // none.
        EXPECT_EQ(run.failures, failure.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{failure});
        // The audit goes through three palettes, yet the stored choice must survive a pass, a
        // failure and a termination alike.
        EXPECT_EQ(run.palette, c.startingPalette);
        // The signal lands at no exact point, so only the first capture is certain. Violet, the
        // last one, must not have been reached, and ocean is left open.
        if (c.terminateAfterFirstCapture) {
            EXPECT_EQ(run.output.value(0), screenshotLine(host.output, "terracotta"));
            EXPECT_TRUE(run.files.contains(QStringLiteral("dock-terracotta.png")));
            EXPECT_FALSE(run.output.contains(screenshotLine(host.output, "violet")));
            continue;
        }
        if (c.output == kNothing) {
            EXPECT_EQ(run.output, QList<QByteArray>());
            // A failed audit must leave no partial evidence behind, just like a run that was never
            // asked for.
            EXPECT_EQ(run.files, QStringList());
            continue;
        }
        // The captures follow the audit's order, not the alphabet. The bounds in the last line
        // give the far edge as 924, one past the last opaque pixel 923 measured below.
        const QList<QByteArray> passOutput{
            screenshotLine(host.output, "terracotta"),
            screenshotLine(host.output, "ocean"),
            screenshotLine(host.output, "violet"),
            QStringLiteral("VERIFY PASS: live Dock icon bounds 100,100–924,924 for three accent palettes").toUtf8(),
        };
        EXPECT_EQ(run.output, passOutput);
        EXPECT_EQ(run.files, kAllFiles);
        const QDir folder(host.output);
        for (const char* palette : {"terracotta", "ocean", "violet"}) {
            const QImage runtime(folder.filePath(QStringLiteral("runtime-%1.png").arg(QLatin1String(palette))));
            // Measured on the saved file directly, without dockIconBitmap, so the file itself must
            // be at the 1024 scale.
            EXPECT_EQ(opaqueExtremes(runtime), (Extremes{100, 100, 923, 923})) << palette;
            const QImage dock(folder.filePath(QStringLiteral("dock-%1.png").arg(QLatin1String(palette))));
            EXPECT_EQ(dock.size(), QSize(640, 240)) << palette;
        }
    }
}
