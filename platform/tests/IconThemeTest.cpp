/*
 * Builds small icon themes in temporary folders and checks which file a look-up picks and what
 * image comes out. Each theme test starts from the same fixture, whose images are single-coloured,
 * so one pixel tells which file was loaded. Look-ups read the folders as they were when first
 * listed, so a test writes its additional files before it makes the look-up, unless it tests that
 * very rule. The last tests leave the theme folders and check where the theme's name comes from:
 * the XSETTINGS data first, then the GTK settings file.
 */
#include <platform/IconTheme.h>
#include <platform/x11/XSettings.h>

#include <XSettingsWriter.h>

#include "ScopedConfigHome.h"

#include "TestFiles.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;
using pellix::testing::XSettingsWriter;

namespace {

// The buffer writes straight into the byte array and has to be open before the image is saved to
// it.
QByteArray png(int side, QRgb colour)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The rectangle fills the whole view box, so the centre has the given colour at whatever size the
// picture is rendered.
QByteArray svg(const char* colour)
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
                      "<rect width='16' height='16' fill='") +
           colour + "'/></svg>";
}

// Works bit by bit without a table, which is fast enough for test data. The same checksum serves
// the PNG header and the gzip trailer below; they differ just in the byte order in which it is
// stored.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char byte : data) {
        crc ^= static_cast<quint8>(byte);
        // Subtracting the lowest bit from zero gives all ones when it is set and zero when it is
        // not, so the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites four bytes that must already be there, highest first: 100000 is 0x000186a0 and is
// stored as 00 01 86 a0.
void putBigEndian(QByteArray& bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

// A well-formed PNG header that declares a huge image over a one-pixel body.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes = png(1, qRgb(0, 0, 0));
    // A PNG starts with an 8-byte signature and a 4-byte chunk length, so the chunk type is at 12,
    // the width at 16 and the height at 20. Five more bytes of header follow, which puts the
    // checksum at 29.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    // This has to come after both sizes are written. With the old checksum the file could be
    // refused as damaged before its declared size mattered.
    putBigEndian(bytes, 29, crc32(bytes.mid(12, 17)));  // chunk type and data of IHDR
    return bytes;
}

// The gzip form of SVG (as .svgz files are): a header, then raw deflate data.
QByteArray gzipped(const QByteArray& data)
{
    const QByteArray zlib = qCompress(data).mid(4);  // drop Qt's length prefix: a zlib stream remains
    // The length is given because the header contains zero bytes.
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    // The six bytes taken off are two of zlib header in front and four of checksum at the end.
    gzip += zlib.mid(2, zlib.size() - 6);  // raw deflate between the zlib header and its checksum
    // Gzip ends with the checksum and then the length of the unpacked data, both with the lowest
    // byte first, unlike the numbers in a PNG.
    QByteArray trailer(8, '\0');
    const quint32 crc = crc32(data), size = static_cast<quint32>(data.size());
    for (int i = 0; i < 4; ++i) {
        trailer[i] = static_cast<char>(crc >> (8 * i));
        trailer[4 + i] = static_cast<char>(size >> (8 * i));
    }
    return gzip + trailer;
}

// The scalable folder has the same nominal size as the fixed 48 one, which makes the tie that a
// test below settles. The last folder leads out of the theme to a place where the fixture puts a
// real icon, so finding that icon would mean the path had been followed.
const QByteArray kHicolorIndex = "[Icon Theme]\nName=Hicolor\n"
                                 "Directories=16x16/apps,48x48/apps,128x128/apps,scalable/apps,../escape\n"
                                 "[16x16/apps]\nSize=16\nType=Threshold\n"
                                 "[48x48/apps]\nSize=48\nType=Fixed\n"
                                 "[128x128/apps]\nSize=128\nType=Fixed\n"
                                 "[scalable/apps]\nSize=48\nMinSize=1\nMaxSize=512\nType=Scalable\n"
                                 "[../escape]\nSize=48\nType=Fixed\n";

// The alpha byte is ff in each of them, so comparing a pixel with one also demands that it be
// opaque.
constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kGrey = 0xff808080, kYellow = 0xffffff00;

// Holds two icon folders and one plain pixmap folder. GoogleTest makes a new fixture object for
// each test, so files one test adds are not seen by the next.
class IconThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(icons.isValid() && moreIcons.isValid() && pixmaps.isValid());
        write(icons, "hicolor/index.theme", kHicolorIndex);
        write(icons, "hicolor/16x16/apps/editor.png", png(16, kRed));
        write(icons, "hicolor/48x48/apps/editor.png", png(48, kGreen));
        write(icons, "hicolor/128x128/apps/editor.png", png(128, kBlue));
        write(icons, "hicolor/scalable/apps/vector.svg", svg("#0000ff"));
        write(icons, "hicolor/48x48/apps/both.png", png(48, kGreen));
        write(icons, "hicolor/scalable/apps/both.svg", svg("#ff0000"));
        write(icons, "escape/escaped.png", png(48, kRed));
        // A theme's folders may be spread over several icon folders; its index is in one.
        write(moreIcons, "hicolor/48x48/apps/split.png", png(48, kGrey));
        // Fancy and Base inherit each other on purpose, and only Base leads on to hicolor. Both
        // have their index in the second icon folder, whereas hicolor has its index in the first.
        write(moreIcons, "Fancy/index.theme", "[Icon Theme]\nInherits=Base\nDirectories=apps/48\n[apps/48]\nSize=48\n");
        write(moreIcons, "Fancy/apps/48/editor.png", png(48, kYellow));
        write(moreIcons, "Base/index.theme", "[Icon Theme]\nInherits=Fancy,hicolor\nDirectories=48\n[48]\nSize=48\n");
        write(moreIcons, "Base/48/base-only.png", png(48, kGrey));
        write(pixmaps, "legacy.xpm", "/* XPM */\nstatic char *x[] = {\"2 2 1 1\", \"a c #FFFF00\", \"aa\", \"aa\"};\n");
        write(pixmaps, "named.png", png(32, kBlue));
        // The image in front is a valid one, so the padding that takes the file past the byte
        // limit is what must get it refused.
        write(pixmaps, "huge-file.png", png(8, kRed) + QByteArray(kMaxIconFileBytes, '\0'));
        // A few bytes on disk that declare ten thousand million pixels: the limit on file size
        // does not catch this one, so the declared size has to be checked before memory is taken
        // for it.
        write(pixmaps, "bomb.png", pngDeclaring(100000, 100000));
        write(pixmaps, "garbage.png", "\x89PNG\r\n\x1a\nnot really");
        write(pixmaps, "compressed.svg", gzipped(svg("#ff0000")));
    }

    // A failed assertion leaves just this helper. The test is marked as failed but goes on with
    // its next statement.
    void write(const QTemporaryDir& folder, const QString& path, const QByteArray& contents)
    {
        ASSERT_TRUE(writeTestFile(folder.filePath(path), contents)) << qPrintable(path);
    }

    // Each call makes a new object with nothing listed yet, so files written before the call can
    // be found.
    IconTheme theme(const char* name = "hicolor") const
    {
        return IconTheme(name, {icons.path(), moreIcons.path()}, {pixmaps.path()});
    }

    QTemporaryDir icons, moreIcons, pixmaps;
};

}  // namespace

TEST_F(IconThemeTest, ChoosesTheClosestSizeNotBelowTheRequest)
{
    struct Case {
        const char* icon;
        int size;
        QSize expectedSize;
        QRgb expectedColour;
    };
    // For "editor" at 32 the 16 folder does not match, so the 48 image is taken and scaled down.
    // At 100 the 48 one is too small and the 128 one is used. "both" at 96 is more than its fixed
    // 48 image offers but lies within the 1 to 512 of the scalable folder, hence red.
    const Case cases[] = {
        {"editor", 16, {16, 16}, kRed},
        {"editor", 17, {16, 16}, kRed},  // within the 16 folder's threshold
        {"editor", 32, {32, 32}, kGreen},  // the 48 one, scaled down
        {"editor", 48, {48, 48}, kGreen},
        {"editor", 100, {100, 100}, kBlue},
        {"editor", 256, {128, 128}, kBlue},  // nothing larger: the largest, not enlarged
        {"both", 48, {48, 48}, kGreen},  // a fixed size beats a scalable one on a tie
        {"both", 96, {96, 96}, kRed},
        {"vector", 64, {64, 64}, kBlue},  // SVG rendered at the request, no GUI application
        {"split", 48, {48, 48}, kGrey},
        {"named", 48, {32, 32}, kBlue},  // plain pixmap folder
        {"named.png", 48, {32, 32}, kBlue},  // a file name where an icon name belongs
        {"legacy", 48, {2, 2}, kYellow},
    };
    const IconTheme lookup = theme();
    for (const Case& c : cases) {
        const QImage image = lookup.loadIcon(c.icon, c.size);
        // Stops here on a null image, since the lines below read a pixel from it.
        ASSERT_FALSE(image.isNull()) << c.icon << " " << c.size;
        EXPECT_EQ(image.size(), c.expectedSize) << c.icon << " " << c.size;
        // The centre is away from the edges, where scaling or rendering could blend colours. For
        // the 2 by 2 image it is pixel (1, 1), still inside.
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), c.expectedColour) << c.icon << " " << c.size;
    }
}

TEST_F(IconThemeTest, FollowsTheInheritedThemesThenHicolor)
{
    // The three icons sit one step further along the chain each time: in Fancy itself, in Base,
    // and in hicolor, which Fancy reaches through Base.
    const IconTheme fancy = theme("Fancy");
    EXPECT_EQ(fancy.findIconFile("editor", 48), moreIcons.filePath("Fancy/apps/48/editor.png"));
    EXPECT_EQ(fancy.findIconFile("base-only", 48), moreIcons.filePath("Base/48/base-only.png"));
    EXPECT_EQ(fancy.findIconFile("vector", 48), icons.filePath("hicolor/scalable/apps/vector.svg"));
    // Unknown and unsafe theme names fall back to hicolor.
    EXPECT_EQ(theme("Missing").findIconFile("vector", 48), icons.filePath("hicolor/scalable/apps/vector.svg"));
    EXPECT_EQ(theme("../hicolor").findIconFile("editor", 48), icons.filePath("hicolor/48x48/apps/editor.png"));
}

TEST_F(IconThemeTest, AcceptsAbsolutePathsAndRefusesEverythingOutsideTheFolders)
{
    const IconTheme lookup = theme();
    const QString absolute = icons.filePath("hicolor/48x48/apps/editor.png");
    // An absolute path is returned as given, whatever size is asked for. The size takes effect on
    // loading, where the 48 image is brought down to 16.
    EXPECT_EQ(lookup.findIconFile(absolute, 16), absolute);
    EXPECT_EQ(lookup.loadIcon(absolute, 16).size(), QSize(16, 16));
    // Several of these would lead to real files if they were simply joined to the theme's folder
    // and given an extension. A name with a slash in it is therefore refused as a name, not
    // because the file is missing, unless it is an absolute path to an existing file.
    for (const char* refused :
         {"", "..", "48x48/apps/editor", "../hicolor/48x48/apps/editor", "escaped", "/no/such/icon.png"})
        EXPECT_TRUE(lookup.findIconFile(refused, 48).isEmpty()) << refused;
}

TEST_F(IconThemeTest, HostileFilesGiveNoImage)
{
    // These go to the loader directly, since the limits on file size, image size and format have
    // to hold whichever way a path was found.
    for (const char* name : {"huge-file.png", "bomb.png", "garbage.png", "compressed.svg", "missing.png"})
        EXPECT_TRUE(loadIconFile(pixmaps.filePath(name), 48).isNull()) << name;
    EXPECT_TRUE(loadIconFile(pixmaps.filePath("named.png"), 0).isNull());
    // The same file loads at 48, so the size of zero was the reason for the null image before it.
    EXPECT_FALSE(loadIconFile(pixmaps.filePath("named.png"), 48).isNull());
}

// A miss has to walk the whole chain of inherited themes. A look-up that did not stop at a theme
// it had already visited would never come back from this pair.
TEST_F(IconThemeTest, InheritanceCyclesEnd)
{
    // Fancy inherits Base, which inherits Fancy again.
    EXPECT_TRUE(theme("Base").findIconFile("nowhere", 48).isEmpty());
}

TEST_F(IconThemeTest, NewFilesAppearAfterRefresh)
{
    IconTheme lookup = theme();
    // This look-up has to come before the file is written: it makes the object list the folder.
    // The same miss after the write then shows that the listing is kept until refresh.
    EXPECT_TRUE(lookup.findIconFile("later", 48).isEmpty());
    write(icons, "hicolor/48x48/apps/later.png", png(48, kGreen));
    EXPECT_TRUE(lookup.findIconFile("later", 48).isEmpty());
    lookup.refresh();
    EXPECT_EQ(lookup.findIconFile("later", 48), icons.filePath("hicolor/48x48/apps/later.png"));
}

// A theme from outside may name tens of thousands of folders; a look-up lists a bounded number
// of them, so that even a miss costs bounded work and memory.
TEST_F(IconThemeTest, AHugeThemeIsReadOnlyAsFarAsItsBound)
{
    QByteArray index = "[Icon Theme]\nDirectories=";
    QByteArray groups;
    for (int folder = 0; folder < 20000; ++folder) {
        index += (folder ? "," : "") + QByteArray::number(folder);
        groups += "[" + QByteArray::number(folder) + "]\nSize=48\nType=Fixed\n";
    }
    write(icons, "Huge/index.theme", index + "\n" + groups);
    write(icons, "Huge/10/early.png", png(48, kGreen));
    // Of the 20000 folders just two hold a file, one near the start of the list and one at its
    // very end. Finding the first and missing the second shows that the list is cut off by its
    // length and the theme not rejected as a whole.
    write(icons, "Huge/19999/late.png", png(48, kGreen));
    const IconTheme lookup = theme("Huge");
    EXPECT_EQ(lookup.findIconFile("early", 48), icons.filePath("Huge/10/early.png"));
    EXPECT_TRUE(lookup.findIconFile("late", 48).isEmpty()) << "past the bound";
    EXPECT_TRUE(lookup.findIconFile("nowhere", 48).isEmpty());
}

TEST_F(IconThemeTest, ToolkitFallbackAndLargerImagesWinOverSmallOnes)
{
    write(moreIcons, "Adwaita/index.theme",
          "[Icon Theme]\nDirectories=scalable/apps\n[scalable/apps]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    write(moreIcons, "Adwaita/scalable/apps/terminal.svg", svg("#00ff00"));
    write(moreIcons, "Adwaita/scalable/apps/both.svg", svg("#00ff00"));
    write(icons, "hicolor/16x16/apps/small.png", png(16, kRed));
    write(moreIcons, "Adwaita/scalable/apps/small.svg", svg("#00ff00"));
    // Adwaita is named neither by the caller nor by hicolor's index, so its icons are reached as
    // the fallback. Its scalable folder covers 8 to 512. For "both" at 48 the two themes fit and
    // the earlier one wins. For "small" at 160 hicolor has just 16, so the fallback wins.
    const IconTheme lookup = theme();
    EXPECT_EQ(lookup.findIconFile("terminal", 160), moreIcons.filePath("Adwaita/scalable/apps/terminal.svg"))
        << "an icon only the installed fallback theme has";
    EXPECT_EQ(lookup.findIconFile("both", 48), icons.filePath("hicolor/48x48/apps/both.png"))
        << "hicolor comes before the fallback when it has the size";
    EXPECT_EQ(lookup.findIconFile("small", 160), moreIcons.filePath("Adwaita/scalable/apps/small.svg"))
        << "a scalable image rather than a small one scaled up";
    EXPECT_EQ(lookup.findIconFile("editor", 512), icons.filePath("hicolor/128x128/apps/editor.png"))
        << "the largest there is when no theme has it large enough";
}

TEST(XSettings, FindsAStringOrIntegerSettingInEitherByteOrderAndRefusesBrokenData)
{
    for (bool bigEndian : {false, true}) {
        const QByteArray settings = XSettingsWriter(bigEndian, 3)
                                        .integer("Net/DoubleClickTime", 400)
                                        .string("Net/ThemeName", "Clearlooks")
                                        .string("Net/IconThemeName", "Papirus")
                                        .data();
        EXPECT_EQ(xsettingsString(settings, "Net/IconThemeName"), QString("Papirus")) << bigEndian;
        EXPECT_EQ(xsettingsString(settings, "Net/CursorThemeName"), std::nullopt);
        EXPECT_EQ(xsettingsString(settings, "Net/DoubleClickTime"), std::nullopt) << "not a string";
        EXPECT_EQ(xsettingsInteger(settings, "Net/DoubleClickTime"), 400) << bigEndian;
        EXPECT_EQ(xsettingsInteger(settings, "Net/ThemeName"), std::nullopt) << "not an integer";
        // The icon theme name is written last, so data that ends two bytes early cuts into that
        // very setting. The other cuts leave nothing at all and a piece of the header.
        for (qsizetype cut : {qsizetype{0}, qsizetype{5}, settings.size() - 2})
            EXPECT_EQ(xsettingsString(settings.left(cut), "Net/IconThemeName"), std::nullopt) << cut;
    }
    // A length far beyond the data.
    QByteArray lying = XSettingsWriter(false, 1).string("Net/IconThemeName", "x").data();
    lying[20] = lying[21] = lying[22] = '\xff';
    EXPECT_EQ(xsettingsString(lying, "Net/IconThemeName"), std::nullopt);
}

TEST(DesktopIconThemeName, XSettingsThenTheGtkSettingsFile)
{
    const ScopedConfigHome config;
    // The machine running the test may have a system-wide file that names a theme. The empty
    // result is therefore checked just where that file does not exist.
    const bool systemFile = QFileInfo::exists("/etc/gtk-3.0/settings.ini");
    if (!systemFile) {
        EXPECT_EQ(desktopIconThemeName(std::nullopt), QString()) << "nothing names one";
    }
    ASSERT_TRUE(writeTestFile(config.path() + "/gtk-3.0/settings.ini",
                              "[Settings]\ngtk-theme-name=Other\ngtk-icon-theme-name = Papirus-Dark\n"));
    EXPECT_EQ(desktopIconThemeName(std::nullopt), QString("Papirus-Dark"));
    // A usable XSETTINGS value wins over the file. One that is no theme name counts as not given,
    // so the file decides again.
    EXPECT_EQ(desktopIconThemeName(QString("Breeze")), QString("Breeze"));
    EXPECT_EQ(desktopIconThemeName(QString("../escape")), QString("Papirus-Dark")) << "not a theme name";
}
