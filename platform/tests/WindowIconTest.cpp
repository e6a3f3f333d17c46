/*
 * Builds icon data as width, height and pixels in a row, and checks which icon windowIconImage
 * picks, how it scales, and which data it refuses with a null image.
 */
#include <platform/x11/WindowIcon.h>

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// One icon entry: width, height and width x height pixels of one colour.
void appendIcon(std::vector<std::uint32_t>& data, std::uint32_t width, std::uint32_t height, std::uint32_t colour)
{
    data.push_back(width);
    data.push_back(height);
    // Widening before the multiplication keeps the pixel count from wrapping at 32 bits.
    data.insert(data.end(), std::size_t{width} * height, colour);
}

}  // namespace

TEST(WindowIcon, PicksTheLargestIconUpToThePreferredSide)
{
    std::vector<std::uint32_t> data;
    appendIcon(data, 16, 16, 0xffff0000);
    appendIcon(data, 300, 300, 0xff00ff00);
    appendIcon(data, 128, 64, 0x80112233);
    appendIcon(data, 32, 32, 0xff0000ff);
    // 300 by 300 is passed over as too large, and 128 by 64 is the largest of the rest, although
    // it is neither first nor last.
    const QImage image = windowIconImage(data);
    ASSERT_EQ(image.size(), QSize(128, 64));
    EXPECT_EQ(image.pixel(0, 0), 0x80112233u);  // ARGB kept as given, alpha not premultiplied
    EXPECT_EQ(image.pixel(127, 63), 0x80112233u);
}

TEST(WindowIcon, ScalesDownTheSmallestWhenAllAreLarger)
{
    std::vector<std::uint32_t> data;
    appendIcon(data, 1024, 1024, 0xff00ff00);
    appendIcon(data, 512, 512, 0xffff0000);
    const QImage image = windowIconImage(data);
    // Of the two, the 512 icon is nearer to the wanted size; the red pixel shows that it was the
    // one scaled to 256.
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixel(128, 128), 0xffff0000u);
}

TEST(WindowIcon, KeepsTheWellFormedIconsBeforeABrokenEntry)
{
    std::vector<std::uint32_t> data;
    appendIcon(data, 16, 16, 0xffff0000);
    // 64 by 64 needs 4096 pixels and three follow. The icon before it must still be used.
    data.insert(data.end(), {64, 64, 1, 2, 3});  // claims more pixels than follow
    EXPECT_EQ(windowIconImage(data).size(), QSize(16, 16));
}

TEST(WindowIcon, RejectsHostileData)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> data;
    };
    // Has exactly the 1025 pixels it claims, so its size is what gets it refused.
    std::vector<std::uint32_t> exactlyTooLarge{1025, 1};
    exactlyTooLarge.insert(exactlyTooLarge.end(), 1025, 0xffffffff);
    // 65536 by 65536 is 2 to the power of 32, which wraps to zero in 32 bits and would then seem
    // to need no pixels.
    const Case cases[] = {
        {"empty", {}},
        {"a width alone", {16}},
        {"sizes and no pixels", {16, 16}},
        {"one pixel short",
         [] {
             std::vector<std::uint32_t> d{4, 4};
             d.insert(d.end(), 15, 0xffffffff);
             return d;
         }()},
        {"zero by zero", {0, 0, 0xffffffff}},
        {"zero width", {0, 16, 0xffffffff}},
        {"huge sizes", {100000, 100000, 0xffffffff, 0xffffffff}},
        {"product overflows 32 bits", {65536, 65536, 0xffffffff}},
        {"product overflows 64 bits", {0xffffffff, 0xffffffff, 0xffffffff}},
        {"one side over the cap with all its pixels", exactlyTooLarge},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(windowIconImage(c.data).isNull()) << c.what;
    // Even a well-formed icon gives no image when the preferred side is zero.
    EXPECT_TRUE(windowIconImage(std::vector<std::uint32_t>{1, 1, 0xffffffff}, 0).isNull());
}
