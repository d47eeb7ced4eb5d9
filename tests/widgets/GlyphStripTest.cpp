/*
 * Checks the glyph strip pixel by pixel, with the caption bitmap from the shared widget resources
 * and with small images made here. A glyph's ink is whatever differs from the magenta key colour,
 * and the helpers turn one glyph into a grid of ink flags and count them by row or column. Drawing
 * is tested by painting on a patterned image and comparing it with a copy taken before, with the
 * painter always ended before the pixels are read.
 */
#include "widgets/GlyphStrip.h"
#include "widgets/WidgetResources.h"

#include "res/analyser/WidgetBitmaps.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
constexpr int kSize = CWidgetResources::kGlyphSize;

// A target that differs in every pixel, so an unchanged pixel cannot be a coincidence.
QImage Gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 23) & 0xFF, (x * 3 + y * 5) & 0xFF));
    return image;
}

// Ink of glyph `index`: true where the glyph paints.
std::vector<std::vector<bool>> Ink(const CGlyphStrip& strip, int index)
{
    // Glyphs lie side by side, so glyph `index` starts at column index * kSize. The index is not
    // checked; callers pass one that the strip has.
    const QImage& bitmap = strip.GetBitmap();
    const QRgb key = qRgb(255, 0, 255);
    std::vector<std::vector<bool>> ink(kSize, std::vector<bool>(kSize));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            ink[y][x] = (bitmap.pixel(index * kSize + x, y) | 0xFF000000u) != key;
    return ink;
}

int RowInk(const std::vector<std::vector<bool>>& ink, int y)
{
    int n = 0;
    for (int x = 0; x < kSize; ++x)
        n += ink[y][x];
    return n;
}

int ColumnInk(const std::vector<std::vector<bool>>& ink, int x)
{
    int n = 0;
    for (int y = 0; y < kSize; ++y)
        n += ink[y][x];
    return n;
}
}

TEST(GlyphStripTest, CaptionStripHas28GlyphsOf9x9WithMagentaKey)
{
    const CGlyphStrip& strip = CWidgetResources::Get().GetCaptionStrip();
    ASSERT_TRUE(strip.IsLoaded());
    EXPECT_EQ(strip.GetCount(), 28);
    EXPECT_EQ(strip.GetGlyphSize(), QSize(9, 9));
    // ASSERT and not EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(strip.GetKeyColor().has_value());
    EXPECT_EQ(*strip.GetKeyColor(), RGB(255, 0, 255));
}

TEST(GlyphStripTest, MagentaNeverPaintsAndInkReplacesTheTarget)
{
    CWidgetResources& res = CWidgetResources::Get();
    const CGlyphStrip& strip = res.GetCaptionStrip();
    // Each glyph gets a cell 11 wide, with one free column on either side and two free rows above
    // and below; the image is 308 x 13.
    const QImage before = Gradient(28 * (kSize + 2), kSize + 4);
    QImage after = before.copy();
    {
        QPainter p(&after);
        for (int i = 0; i < 28; ++i)
            res.DrawGlyph(p, i, i * (kSize + 2) + 1, 2);
    }
    const QImage& bitmap = strip.GetBitmap();
    for (int i = 0; i < 28; ++i) {
        int inkPixels = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const QRgb source = bitmap.pixel(i * kSize + x, y) | 0xFF000000u;
                // Where source pixel (x, y) of glyph i lands: pixel (4, 5) of glyph 3 is at (38,
                // 7).
                const QPoint at(i * (kSize + 2) + 1 + x, 2 + y);
                if (source == qRgb(255, 0, 255)) {
                    ASSERT_EQ(after.pixel(at), before.pixel(at)) << "glyph " << i << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(after.pixel(at), source) << "glyph " << i << " at " << x << "," << y;
                    ++inkPixels;
                }
            }
        }
        // A glyph made of the key colour alone would pass every comparison above, so some ink is
        // required.
        EXPECT_GT(inkPixels, 0) << "glyph " << i << " is blank";
    }
    // Outside the glyph cells nothing changed either.
    for (int x = 0; x < after.width(); ++x) {
        // The glyphs cover rows 2 to 10, so the first row and the last, row 12, have to be
        // untouched.
        EXPECT_EQ(after.pixel(x, 0), before.pixel(x, 0));
        EXPECT_EQ(after.pixel(x, after.height() - 1), before.pixel(x, after.height() - 1));
    }
}

TEST(GlyphStripTest, IndexOutsideTheStripDrawsNothing)
{
    CWidgetResources& res = CWidgetResources::Get();
    const QImage before = Gradient(20, 20);
    // 28 is the first index past the end, as the strip holds glyphs 0 to 27.
    for (const int index : {-1, 28, 1000}) {
        QImage after = before.copy();
        QPainter p(&after);
        res.DrawGlyph(p, index, 2, 2);
        // The painter must let go of the image before it is compared.
        p.end();
        EXPECT_EQ(after, before) << index;
    }
}

// The shapes the docking bar relies on, by the spread of their ink.
TEST(GlyphStripTest, CaptionGlyphsHaveTheirShapes)
{
    const CGlyphStrip& strip = CWidgetResources::Get().GetCaptionStrip();
    const QRgb text = ToQColor(GetSysColor(COLOR_BTNTEXT)).rgb();
    const QRgb shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW)).rgb();
    // `points` is the side the tip is on (D, R, U or L), or X for the cross; `ink` is the one
    // colour that all of the glyph's painted pixels must have.
    struct Case { int index; char points; QRgb ink; };
    // Glyphs 2 and 3, like 16 and 17, point the same way and differ in the expected colour.
    const Case cases[] = {{0, 'D', text}, {2, 'R', text}, {3, 'R', shadow}, {16, 'U', text},
                          {17, 'U', shadow}, {19, 'L', text}, {20, 'X', text}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const auto ink = Ink(strip, c.index);
        // Start values outside the range: a blank glyph leaves 9 and -1, and the ASSERT_LT below
        // then fails.
        int first = kSize, last = -1;
        for (int i = 0; i < kSize; ++i) {
            // Arrows to the left or right are measured column by column, all others row by row, so
            // `i` always runs along the arrow's axis.
            const int n = (c.points == 'L' || c.points == 'R') ? ColumnInk(ink, i) : RowInk(ink, i);
            if (n) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
        }
        ASSERT_LT(first, last);
        auto spread = [&](int i) { return (c.points == 'L' || c.points == 'R') ? ColumnInk(ink, i) : RowInk(ink, i); };
        switch (c.points) {
        case 'D': case 'R':   // wide base first, tip last
            // From base to tip the ink gets less, down to a single pixel. For U and L the tip
            // comes first, so the comparison is reversed.
            EXPECT_GT(spread(first), spread(last));
            EXPECT_EQ(spread(last), 1);
            break;
        case 'U': case 'L':
            EXPECT_LT(spread(first), spread(last));
            EXPECT_EQ(spread(first), 1);
            break;
        case 'X':             // both diagonals, mirror-symmetric
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) {
                    EXPECT_EQ(ink[y][x], ink[kSize - 1 - y][x]);
                    EXPECT_EQ(ink[y][x], ink[y][kSize - 1 - x]);
                }
            // Symmetry alone would also hold for a square or a blank cell; these points on both
            // diagonals, one step in from the corners and at the centre, make it a cross.
            EXPECT_TRUE(ink[1][1] && ink[7][7] && ink[1][7] && ink[7][1] && ink[4][4]);
            break;
        }
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (ink[y][x]) {
                    // Compares with the system colours read above, so the strip's bitmap must
                    // already have been mapped to them.
                    EXPECT_EQ(strip.GetBitmap().pixel(c.index * kSize + x, y) | 0xFF000000u, c.ink);
                }
            }
        }
    }
}

TEST(GlyphStripTest, ColoursAreMappedInOnePass)
{
    QImage bitmap(4, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, qRgb(0, 0, 0));
    bitmap.setPixel(1, 0, qRgb(128, 128, 128));
    bitmap.setPixel(2, 0, qRgb(255, 0, 255));
    bitmap.setPixel(3, 0, qRgb(1, 2, 3));
    CGlyphStrip strip;
    // An image 4 wide cut into glyphs 2 wide gives the 2 glyphs expected below.
    ASSERT_TRUE(strip.SetBitmap(bitmap, QSize(2, 1)));
    EXPECT_EQ(strip.GetCount(), 2);
    // black -> grey and grey -> white: black must end grey, not white.
    strip.MapColors({{RGB(0, 0, 0), RGB(128, 128, 128)}, {RGB(128, 128, 128), RGB(255, 255, 255)}});
    // If the pairs were applied one after the other, this pixel would go from black to grey and on
    // to white.
    EXPECT_EQ(strip.GetBitmap().pixel(0, 0), qRgb(128, 128, 128));
    EXPECT_EQ(strip.GetBitmap().pixel(1, 0), qRgb(255, 255, 255));
    // Colours that no pair names stay as they are, the magenta key included.
    EXPECT_EQ(strip.GetBitmap().pixel(2, 0), qRgb(255, 0, 255));
    EXPECT_EQ(strip.GetBitmap().pixel(3, 0), qRgb(1, 2, 3));
    // Red and blue keep their places.
    strip.MapColors({{RGB(1, 2, 3), RGB(10, 20, 30)}});
    EXPECT_EQ(strip.GetBitmap().pixel(3, 0), qRgb(10, 20, 30));
}

TEST(GlyphStripTest, MissingBitmapLeavesTheStripEmpty)
{
    CGlyphStrip strip;
    EXPECT_FALSE(strip.LoadBitmap(9999, QSize(9, 9)));
    EXPECT_FALSE(strip.IsLoaded());
    EXPECT_EQ(strip.GetCount(), 0);
    // Five pixels are less than one glyph of nine, so the image is refused.
    EXPECT_FALSE(strip.SetBitmap(QImage(5, 9, QImage::Format_RGB32), QSize(9, 9)));
    // The same strip object loads normally after two failures.
    EXPECT_TRUE(strip.LoadBitmap(IDB_CAPTION_GLYPHS, QSize(9, 9)));

    QImage target = Gradient(12, 12);
    const QImage before = target.copy();
    CGlyphStrip empty;
    QPainter p(&target);
    // Drawing from a strip without a bitmap must be harmless and leave the target alone.
    empty.Draw(p, 0, 0, 0);
    p.end();
    EXPECT_EQ(target, before);
}

// A picture for a person to look at: every caption glyph on the face colour and on a gradient, 8 times
// enlarged.
TEST(GlyphStripTest, Gallery)
{
    CWidgetResources& res = CWidgetResources::Get();
    // 340 x 28 pixels: glyph 27 starts at 4 + 27 * 12 = 328 and ends inside the right edge.
    QImage image(28 * 12 + 4, 2 * 12 + 4, QImage::Format_RGB32);
    image.fill(ToQColor(res.GetBtnFace()));
    {
        QPainter p(&image);
        QLinearGradient gradient(0, 0, image.width(), 0);
        gradient.setColorAt(0, GetSysQColor(COLOR_ACTIVECAPTION));
        gradient.setColorAt(1, GetSysQColor(COLOR_GRADIENTACTIVECAPTION));
        // The gradient fills the lower half, rows 14 to 27, behind the second row of glyphs drawn
        // at 16.
        p.fillRect(QRect(0, 14, image.width(), 14), gradient);
        for (int i = 0; i < 28; ++i) {
            res.DrawGlyph(p, i, 4 + i * 12, 2);
            res.DrawGlyph(p, i, 4 + i * 12, 16);
        }
    }
    // The folder has to exist, since QImage::save does not create it.
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    EXPECT_TRUE(image.scaled(image.size() * 8).save(PACTERRA_GALLERY_DIR "/caption-glyphs-x8.png"));
}
