/*
 * Drives the hex dump control through its container page, then checks both its reported state and
 * the pixels it paints. Most tests follow one path: MakeOutput builds and shows the page, SetData
 * hands it a frame, Settle paints and runs the event loop, and CountPixels looks for a column's or
 * the selection's colour in the resulting image. The layout is computed while painting, so a test
 * settles the control before it reads line counts or sets a top line. The fixture gives the
 * control a private settings folder, which matters because the background colour is read at
 * construction. The dump's text form is checked last, without a widget.
 */
#include "panes/HexCtrl.h"
#include "panes/HexOutputWnd.h"

#include "FrameBuilder.h"
#include "framework/Profile.h"
#include "framework/ui/ScrollCodes.h"
#include "settings/ProfileKeys.h"
#include "widgets/FlatTabCtrl.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {
// A 60-byte frame (ARP, padded) and a full-size 1514-byte TCP frame.
std::vector<BYTE> Frame60()
{
    std::vector<BYTE> frame = FrameBuilder::Arp().build();
    // The resize fixes the length at 60, which the line counts below rely on; the bytes it adds
    // are zero.
    frame.resize(60, 0);
    return frame;
}

std::vector<BYTE> Frame1514()
{
    // 54 is 14 bytes of Ethernet header, 20 of IPv4 and 20 of TCP, both without options, so the
    // payload is 1460 bytes.
    return FrameBuilder::Tcp().withPayload(1514 - 54).build();
}

// Counts exact colour matches only, so blended glyph edges are left out. The area must lie inside
// the image, and since layout rectangles are passed in as image pixels, a display scale of 1 is
// assumed. QRect's right() and bottom() are inclusive, hence the <=.
int CountPixels(const QImage& image, QRgb colour, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Each test gets a fresh profile, so "OutputBk" is what the test writes or its default.
class HexCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test writes settings without a
        // folder of its own.
        ASSERT_TRUE(profileDir.isValid());
        // The user profile folder is looked up once per process; point it at this test's own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, profileDir.path());
    }

    // The output page at `size`, shown and laid out, with its scroll bar settled.
    std::unique_ptr<CHexOutputWnd> MakeOutput(QSize size = QSize(640, 300))
    {
        // The colour is read in this constructor, so a test that wants another one must write the
        // profile before calling MakeOutput.
        auto wnd = std::make_unique<CHexOutputWnd>();
        wnd->resize(size);
        wnd->show();
        Settle(*wnd);
        return wnd;
    }

    // Paints, lets the posted scroll-bar update run, and paints again.
    static QImage Settle(CHexOutputWnd& wnd)
    {
        // This first grab is made for its side effect: painting computes the layout and posts the
        // scroll-bar update. The two event passes then let that update, and whatever it sets off,
        // finish before the picture that is returned. That picture is of the viewport alone, so
        // its coordinates are those of the layout's rectangles.
        wnd.GetHexCtrl().grab();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return wnd.GetHexCtrl().viewport()->grab().toImage();
    }

    // Belongs to the fixture, so the folder outlives the widgets local to a test body and is
    // removed afterwards.
    QTemporaryDir profileDir;
};
}

TEST_F(HexCtrlTest, ContainerCreatesTheControlAndKeepsItsSize)
{
    auto wnd = MakeOutput(QSize(500, 200));
    CHexCtrl& hex = wnd->GetHexCtrl();
    EXPECT_EQ(hex.GetId(), 103u);
    EXPECT_TRUE(hex.GetStyle() & CHexCtrl::HCS_SCROLLMARGIN);
    EXPECT_TRUE(hex.isVisible());
    EXPECT_EQ(hex.geometry(), QRect(0, 0, 500, 200));
    // No event pass follows, so the control has to take its new size within the resize call
    // itself.
    wnd->resize(320, 150);
    EXPECT_EQ(hex.geometry(), QRect(0, 0, 320, 150));

    // The frame is a temporary destroyed at the end of this statement, so nothing the control
    // keeps may point into it.
    wnd->SetData(CByteView(Frame60()));
    EXPECT_EQ(hex.GetLength(), 60);
    wnd->SetSelection(3, 9);
    EXPECT_EQ(hex.GetSelectionFirst(), 3);
    EXPECT_EQ(hex.GetSelectionLast(), 9);
    wnd->ClearData();
    EXPECT_EQ(hex.GetLength(), 0);
}

TEST_F(HexCtrlTest, DefaultOutputBkPaintsTheBackground)
{
    // RGB puts red in the lowest byte: 222 + 219 * 256 + 189 * 65536 = 12442590.
    EXPECT_EQ(ProfileKeys::kOutputBkDefault, 12442590u);
    auto wnd = MakeOutput();
    EXPECT_EQ(wnd->GetHexCtrl().GetBkColor(), RGB(222, 219, 189));
    const QImage image = Settle(*wnd);
    // This point lies in the margin around the text, the next one in the far corner, so the fill
    // has to reach beyond the text area.
    EXPECT_EQ(image.pixel(2, 2), qRgb(222, 219, 189));
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgb(222, 219, 189));
    // With no bytes, nothing but the background.
    EXPECT_EQ(CountPixels(image, qRgb(222, 219, 189), image.rect()), image.width() * image.height());
}

TEST_F(HexCtrlTest, OutputBkFromTheProfileIsReadAtConstruction)
{
    ASSERT_TRUE(WriteProfileInt("Color", "OutputBk", static_cast<int>(RGB(10, 20, 200))));
    auto wnd = MakeOutput();
    const QImage image = Settle(*wnd);
    EXPECT_EQ(image.pixel(2, 2), qRgb(10, 20, 200));
    // Changing the profile later does not repaint an existing control differently.
    ASSERT_TRUE(WriteProfileInt("Color", "OutputBk", static_cast<int>(RGB(1, 1, 1))));
    EXPECT_EQ(Settle(*wnd).pixel(2, 2), qRgb(10, 20, 200));
}

TEST_F(HexCtrlTest, ColumnsArePaintedInTheirColours)
{
    auto wnd = MakeOutput();
    wnd->SetData(CByteView(Frame60()));
    const QImage image = Settle(*wnd);
    const CHexLayout& lay = wnd->GetHexCtrl().GetLayout();
    // Division rounded up: 60 bytes at 16 per line give (60 + 15) / 16 = 4 lines. The strip
    // checked at the end is placed by this count.
    ASSERT_EQ(lay.totalLines, (60 + lay.bytesPerLine - 1) / lay.bytesPerLine);

    const QRect offset = lay.ColumnRect(CHexLayout::OffsetColumn, 0);
    const QRect hex = lay.ColumnRect(CHexLayout::HexColumn, 0);
    const QRect text = lay.ColumnRect(CHexLayout::TextColumn, 0);
    EXPECT_GT(CountPixels(image, qRgb(255, 255, 0), offset), 0);       // yellow digits
    EXPECT_GT(CountPixels(image, qRgb(0, 0, 0), offset), 0);           // on black
    EXPECT_GT(CountPixels(image, qRgb(175, 170, 160), hex), 0);        // grey
    EXPECT_GT(CountPixels(image, qRgb(0, 0, 0), hex), 0);              // black digits
    EXPECT_GT(CountPixels(image, qRgb(0, 255, 0), text), 0);           // green characters
    // Yellow in this column marks selected bytes, so a count of zero means that no selection is
    // drawn.
    EXPECT_EQ(CountPixels(image, qRgb(255, 255, 0), hex), 0);          // no selection yet
    // Below the last line only the background shows.
    const QRect below(lay.textArea.x(), lay.textArea.y() + lay.totalLines * lay.lineHeight, lay.textArea.width(), 5);
    EXPECT_EQ(CountPixels(image, qRgb(222, 219, 189), below), below.width() * below.height());
}

TEST_F(HexCtrlTest, SelectionIsOutlinedInTheHexColumnOnly)
{
    auto wnd = MakeOutput();
    wnd->SetData(CByteView(Frame60()));
    wnd->SetSelection(14, 33);
    const QImage image = Settle(*wnd);
    const CHexLayout& lay = wnd->GetHexCtrl().GetLayout();
    EXPECT_GT(CountPixels(image, qRgb(255, 255, 0), lay.ColumnRect(CHexLayout::HexColumn, 1)), 0);
    EXPECT_GT(CountPixels(image, qRgb(255, 0, 0), image.rect()), 0);
    EXPECT_EQ(CountPixels(image, qRgb(255, 255, 0), lay.ColumnRect(CHexLayout::TextColumn, 1)), 0);
    // A new packet clears the selection.
    wnd->SetData(CByteView(Frame60()));
    EXPECT_EQ(wnd->GetHexCtrl().GetSelectionFirst(), -1);
    EXPECT_EQ(CountPixels(Settle(*wnd), qRgb(255, 0, 0), image.rect()), 0);
}

TEST_F(HexCtrlTest, RangeOutsideTheVisibleLinesDrawsNothingAndDoesNotScroll)
{
    auto wnd = MakeOutput();
    CHexCtrl& hex = wnd->GetHexCtrl();
    wnd->SetData(CByteView(Frame1514()));
    Settle(*wnd);
    hex.SetTopLine(10);
    const int B = hex.GetLayout().bytesPerLine;
    // Both ranges miss the visible lines by a single byte. At 16 bytes per line the first ends at
    // byte 159 while the top line starts at 160; the second starts on the line right after the
    // last visible one.
    for (const auto& [first, last] : {std::pair{0, 10 * B - 1}, std::pair{(10 + hex.GetLayout().VisibleLines()) * B, 1513}}) {
        SCOPED_TRACE(first);
        wnd->SetSelection(first, last);
        const QImage image = Settle(*wnd);
        EXPECT_EQ(hex.GetTopLine(), 10);
        EXPECT_EQ(CountPixels(image, qRgb(255, 0, 0), image.rect()), 0);
        EXPECT_EQ(CountPixels(image, qRgb(255, 255, 0), hex.GetLayout().ColumnRect(CHexLayout::HexColumn, 0)), 0);
    }
}

TEST_F(HexCtrlTest, EmptySetDataKeepsBytesSelectionAndTopLine)
{
    auto wnd = MakeOutput();
    CHexCtrl& hex = wnd->GetHexCtrl();
    const std::vector<BYTE> frame = Frame1514();
    wnd->SetData(CByteView(frame));
    Settle(*wnd);
    hex.SetTopLine(7);
    wnd->SetSelection(200, 260);
    // An empty view is ignored rather than taken as a packet without bytes; ClearData is the call
    // that empties the control.
    wnd->SetData(CByteView());
    Settle(*wnd);
    EXPECT_EQ(hex.GetBytes(), frame);
    EXPECT_EQ(hex.GetSelectionFirst(), 200);
    EXPECT_EQ(hex.GetSelectionLast(), 260);
    EXPECT_EQ(hex.GetTopLine(), 7);
}

TEST_F(HexCtrlTest, ClearDataLeavesOnlyTheBackground)
{
    auto wnd = MakeOutput();
    CHexCtrl& hex = wnd->GetHexCtrl();
    wnd->SetData(CByteView(Frame1514()));
    Settle(*wnd);
    // Shows that the frame overflows the page, so that the bar's absence after ClearData means
    // something.
    EXPECT_TRUE(hex.verticalScrollBar()->isVisible());
    wnd->ClearData();
    const QImage image = Settle(*wnd);
    EXPECT_FALSE(hex.verticalScrollBar()->isVisible());
    EXPECT_EQ(hex.GetTopLine(), 0);
    EXPECT_EQ(CountPixels(image, qRgb(222, 219, 189), image.rect()), image.width() * image.height());
    // Scrolling an empty control does nothing.
    hex.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(hex.GetTopLine(), 0);
}

TEST_F(HexCtrlTest, LineAndPageScrollingStopsAtTheLimits)
{
    auto wnd = MakeOutput();
    CHexCtrl& hex = wnd->GetHexCtrl();
    wnd->SetData(CByteView(Frame1514()));
    Settle(*wnd);
    const CHexLayout& lay = hex.GetLayout();
    // A top line of 3 must be reachable, because the bar is set to that value further down.
    ASSERT_GT(lay.maxTopLine, 2);
    QScrollBar* bar = hex.verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), lay.maxTopLine);
    EXPECT_EQ(bar->pageStep(), lay.pageLines);
    EXPECT_FALSE(hex.horizontalScrollBar()->isVisible());

    hex.OnVScroll(SB_LINEUP);
    EXPECT_EQ(hex.GetTopLine(), 0);
    hex.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(hex.GetTopLine(), 1);
    EXPECT_EQ(bar->value(), 1);
    hex.OnVScroll(SB_PAGEDOWN);
    EXPECT_EQ(hex.GetTopLine(), std::min(1 + lay.pageLines, lay.maxTopLine));
    // The page down left the top line at 1 + pageLines at most, so one page up may stop at 1; the
    // second one is cut at 0.
    hex.OnVScroll(SB_PAGEUP);
    hex.OnVScroll(SB_PAGEUP);
    EXPECT_EQ(hex.GetTopLine(), 0);

    hex.SetTopLine(lay.maxTopLine);
    hex.OnVScroll(SB_LINEDOWN);
    EXPECT_EQ(hex.GetTopLine(), lay.maxTopLine);
    hex.OnVScroll(SB_PAGEDOWN);
    EXPECT_EQ(hex.GetTopLine(), lay.maxTopLine);
    // Sent while the last page is showing, so that a jump to the top could not go unnoticed.
    hex.OnVScroll(SB_TOP);     // not handled
    EXPECT_EQ(hex.GetTopLine(), lay.maxTopLine);

    // The scroll bar drives the top line too.
    bar->setValue(3);
    EXPECT_EQ(hex.GetTopLine(), 3);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(hex.GetTopLine(), 4);

    // The last page shows the last byte's line at the bottom.
    hex.SetTopLine(lay.maxTopLine);
    // For example, 95 lines at 10 a page give a limit of 85, and 85 + 10 = 95 leaves no blank line
    // at the end.
    EXPECT_EQ(lay.maxTopLine + lay.pageLines, lay.totalLines);
}

TEST_F(HexCtrlTest, WithoutTheStyleBitThereIsNoMarginAndNoScrolling)
{
    QWidget parent;
    parent.resize(400, 100);
    // Declared after the parent so that it is destroyed first; a parent widget deletes the
    // children it still has, which must not happen to an object on the stack.
    CHexCtrl hex;
    hex.Create(QRect(0, 0, 400, 100), &parent, 7, 0x10000000);
    parent.show();
    hex.SetData(CByteView(Frame1514()));
    hex.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(hex.GetLayout().textArea, hex.viewport()->rect());
    // There are lines to scroll to, so the top line staying at 0 below comes from the style and
    // not from a short dump.
    EXPECT_GT(hex.GetLayout().maxTopLine, 0);
    hex.OnVScroll(SB_LINEDOWN);
    hex.SetTopLine(3);
    EXPECT_EQ(hex.GetTopLine(), 0);
    EXPECT_FALSE(hex.verticalScrollBar()->isVisible());
}

TEST_F(HexCtrlTest, ShorterDataLowersTheTopLineAtTheNextPaint)
{
    auto wnd = MakeOutput();
    CHexCtrl& hex = wnd->GetHexCtrl();
    wnd->SetData(CByteView(Frame1514()));
    Settle(*wnd);
    hex.SetTopLine(hex.GetLayout().maxTopLine);
    ASSERT_GT(hex.GetTopLine(), 0);
    // The top line now points past the new data until the next paint recomputes the limit, which
    // is 0 because 60 bytes fit on one page.
    wnd->SetData(CByteView(Frame60()));
    const QImage image = Settle(*wnd);
    EXPECT_EQ(hex.GetTopLine(), 0);
    EXPECT_FALSE(hex.verticalScrollBar()->isVisible());
    // Offset digits in the first row show that the paint itself used the lowered top line, not the
    // old one.
    EXPECT_GT(CountPixels(image, qRgb(255, 255, 0), hex.GetLayout().ColumnRect(CHexLayout::OffsetColumn, 0)), 0);
}

// Painting lays the dump out and settles the scroll bar; that must not start another paint by itself.
TEST_F(HexCtrlTest, SettledControlStaysQuiet)
{
    class PaintCounter : public QObject {
    public:
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            // Returning false lets the event through, so the control still paints as usual while
            // it is counted.
            return false;
        }
    } counter;
    auto wnd = MakeOutput();
    wnd->SetData(CByteView(Frame1514()));
    Settle(*wnd);
    // Lets paints left over from showing the window pass before counting starts; in the 200 ms
    // that follow nothing asks for a paint, so any that arrives was started by the control.
    QTest::qWait(50);
    wnd->GetHexCtrl().viewport()->installEventFilter(&counter);
    QTest::qWait(200);
    EXPECT_EQ(counter.paints, 0);
    wnd->GetHexCtrl().viewport()->removeEventFilter(&counter);
}

// Pictures for a person to look at: a 60-byte and a 1514-byte frame with a selection across lines.
TEST_F(HexCtrlTest, Gallery)
{
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    auto save = [](CHexOutputWnd& wnd, const char* name) {
        Settle(wnd);
        // Grabs the whole page rather than the viewport, so the scroll bar is in the picture too.
        const QImage image = wnd.grab().toImage();
        EXPECT_TRUE(image.save(QStringLiteral(PACTERRA_GALLERY_DIR "/%1.png").arg(QLatin1String(name)))) << name;
    };
    auto small = MakeOutput(QSize(640, 140));
    small->SetData(CByteView(Frame60()));
    small->SetSelection(14, 33);
    save(*small, "hex-60");

    auto large = MakeOutput(QSize(640, 300));
    large->SetData(CByteView(Frame1514()));
    // Bytes 14 to 53 are the IPv4 and TCP headers, 40 bytes that run over several lines.
    large->SetSelection(14, 53);
    save(*large, "hex-1514");
    large->GetHexCtrl().SetTopLine(1);
    save(*large, "hex-1514-scrolled");
    large->GetHexCtrl().SetTopLine(large->GetHexCtrl().GetLayout().maxTopLine);
    save(*large, "hex-1514-end");

    auto narrow = MakeOutput(QSize(300, 160));
    narrow->SetData(CByteView(Frame60()));
    // Bytes 6 to 11 hold the source address of the Ethernet header.
    narrow->SetSelection(6, 11);
    save(*narrow, "hex-60-narrow");
    EXPECT_EQ(large->GetHexCtrl().GetLength(), 1514);

    // As the "Packet Output" pane shows it: the page of a flat tab control.
    CFlatTabCtrl pane;
    pane.resize(640, 220);
    auto* page = new CHexOutputWnd;
    pane.AddTab(page, "Packet Output");
    pane.show();
    page->SetData(CByteView(Frame1514()));
    // Bytes 34 to 53 are the TCP header, after 14 bytes of Ethernet and 20 of IPv4.
    page->SetSelection(34, 53);
    Settle(*page);
    EXPECT_EQ(page->GetHexCtrl().size(), QSize(pane.GetPageArea().width() - 1, pane.GetPageArea().height()));
    EXPECT_TRUE(pane.grab().toImage().save(QStringLiteral(PACTERRA_GALLERY_DIR "/pane-packet-output.png")));
}

TEST(HexDumpText, LinesHoldOffsetHexAndTextAsThePaneShowsThem)
{
    const std::vector<BYTE> bytes = {'G', 'E', 'T', ' ', '/', 0x00, 0x7F, 0x0A, 'z'};
    struct Case { int length; int perLine; std::string expected; };
    // The hex column is padded to its full width of 3 * perLine - 1 characters and followed by two
    // blanks; the text is not padded. For 3 bytes at 16 per line, 47 - 8 = 39 blanks of padding.
    // For the lone 7A at 4 per line, 11 - 2 = 9 of padding plus the 2 make the 11 written here. No
    // bytes give no line at all, and a line that is exactly full is not followed by an empty one.
    const Case cases[] = {
        {0, 16, ""},
        {3, 16, "0000  47 45 54" + std::string(39, ' ') + "  GET\n"},
        // A blank byte stays in the text; bytes outside printable ASCII are dots.
        {9, 4, "0000  47 45 54 20  GET \n0004  2F 00 7F 0A  /...\n0008  7A" + std::string(11, ' ') + "z\n"},
        {4, 4, "0000  47 45 54 20  GET \n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CHexCtrl::FormatDump(bytes.data(), c.length, c.perLine), c.expected) << c.length << "/" << c.perLine;
    // Offsets grow past four digits as the pane's do.
    const std::vector<BYTE> big(0x10001, 'x');
    // 0x10001 bytes fill 4096 lines of 16 and leave one byte, whose line starts at offset 0x10000,
    // the first that needs five digits.
    const std::string dump = CHexCtrl::FormatDump(big.data(), static_cast<int>(big.size()), 16);
    // The search starts before the dump's final newline, so it finds the one that ends the line
    // before the last.
    EXPECT_EQ(dump.substr(dump.rfind('\n', dump.size() - 2) + 1), "10000  78" + std::string(45, ' ') + "  x\n");
}
