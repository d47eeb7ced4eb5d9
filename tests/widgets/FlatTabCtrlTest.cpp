/*
 * Drives a real tab control inside a parent widget that records clicks, by simulated mouse and
 * keyboard input as well as by direct calls. Most tests add pages through the fixture and then
 * compare the scroll offset, the arrows' enabled state, the active tab and the tab rectangles,
 * which have to change together. Some grab the control as an image and check single pixels. Tests
 * that change the application's font or palette put it back, because later tests share the same
 * QApplication.
 */
#include "widgets/FlatTabCtrl.h"
#include "widgets/TabArrows.h"
#include "widgets/WidgetResources.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/ScrollCodes.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Stands in for a docking pane: records the mouse presses the control hands over.
class RecordingParent : public QWidget {
public:
    struct Click { QEvent::Type type; QPoint pos; };
    // Presses in order of arrival, with positions in this widget's own coordinates.
    std::vector<Click> clicks;

protected:
    void mousePressEvent(QMouseEvent* e) override { clicks.push_back({e->type(), e->position().toPoint()}); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { clicks.push_back({e->type(), e->position().toPoint()}); }
};

class FlatTabCtrlTest : public testing::Test {
protected:
    // The control sits at (10, 20) in the parent, not at the origin, so a click passed on without
    // converting its position would be noticed. The parent is shown last and brings the control
    // with it; page visibility can only be tested once both are shown.
    void SetUp() override
    {
        parent = std::make_unique<RecordingParent>();
        parent->resize(420, 200);
        tabs = new CFlatTabCtrl;
        ASSERT_TRUE(tabs->Create(CFlatTabCtrl::FTS_FLAT, QRect(10, 20, 300, 120), parent.get(), 1));
        ASSERT_EQ(tabs->GetDlgCtrlID(), 1);
        parent->show();
    }

    // Adds `n` plain pages labelled "Page 1" ... and returns them.
    std::vector<QWidget*> AddPages(int n)
    {
        // Labels count from 1 while tab indexes count from 0, so "Page 10" is tab 9. The control
        // destroys the pages, so callers must not delete them.
        std::vector<QWidget*> pages;
        for (int i = 0; i < n; ++i) {
            auto* page = new QWidget;
            // Lets a page take the keyboard focus, which the Ctrl+Page key test relies on.
            page->setFocusPolicy(Qt::StrongFocus);
            tabs->AddTab(page, CString(QStringLiteral("Page %1").arg(i + 1).toStdString()));
            pages.push_back(page);
        }
        return pages;
    }

    // A point in the strip, inside tab `n` and clear of its slanted overlaps.
    QPoint InTab(int n) const
    {
        // Asks for the rectangle on each call because it moves with the scroll offset.
        const QRect r = tabs->GetTabRect(n);
        return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
    }

    std::unique_ptr<RecordingParent> parent;
    // Owned by `parent` as its Qt child, hence a plain pointer. A test may delete it early, since
    // Qt then takes it off the parent's list.
    CFlatTabCtrl* tabs = nullptr;
};

bool ArrowEnabled(CFlatTabCtrl* tabs, CTabArrows::Arrow arrow)
{
    return tabs->GetArrows()->IsArrowEnabled(arrow);
}
}

TEST_F(FlatTabCtrlTest, OneTabIsActiveBoldAndJoinedToItsPage)
{
    const auto pages = AddPages(1);
    EXPECT_EQ(tabs->GetActiveTab(), 0);
    EXPECT_TRUE(pages[0]->isVisible());
    // The page is one pixel narrower than the page area and just as high.
    EXPECT_EQ(pages[0]->geometry(), QRect(tabs->GetPageArea().topLeft(),
                                          QSize(tabs->GetPageArea().width() - 1, tabs->GetPageArea().height())));
    // A single short tab leaves nothing to scroll, so both arrows are off.
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Left));
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Right));
    EXPECT_EQ(tabs->GetActiveTabFont().weight(), QFont::Bold);
    EXPECT_LE(QFontMetrics(tabs->GetTabFont()).height() + 2, tabs->GetTabHeight());

    const QImage image = tabs->grab().toImage();
    const QRect tab = tabs->GetTabRect(0);
    const int stripTop = tabs->GetStripRect().y();
    const QRgb window = GetSysQColor(COLOR_WINDOW).rgb();
    const QRgb dark = GetSysQColor(COLOR_3DDKSHADOW).rgb();
    // Window colour inside the tab, and along the strip's top edge above it; dark line elsewhere.
    EXPECT_EQ(image.pixel(tab.x() + 5, tab.y() + 1), window);
    // The dark line along the strip's top is interrupted above the active tab, which makes tab and
    // page look like one surface.
    EXPECT_EQ(image.pixel(tab.x() + tab.width() / 2, stripTop), window);
    // Ten pixels from the control's right edge, beyond the only tab, where the line must be there.
    EXPECT_EQ(image.pixel(tabs->width() - 10, stripTop), dark);
}

TEST_F(FlatTabCtrlTest, ArrowsScrollByTwentyPixelsWithinBounds)
{
    AddPages(12);
    const int maxOffset = tabs->GetMaxOffset();
    // More than two steps of 20 are needed: after one click the offset has to lie strictly between
    // 0 and the maximum for both arrows to be enabled.
    ASSERT_GT(maxOffset, 40);
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Left));
    EXPECT_TRUE(ArrowEnabled(tabs, CTabArrows::Right));

    // The right arrow, clicked as a user would.
    CTabArrows* arrows = tabs->GetArrows();
    QTest::mouseClick(arrows, Qt::LeftButton, {}, arrows->ArrowRect(CTabArrows::Right).center());
    EXPECT_EQ(tabs->GetScrollOffset(), 20);
    // Scrolling moves the tabs left by the offset, so the first one now starts outside the strip.
    EXPECT_EQ(tabs->GetTabRect(0).x(), tabs->GetStripRect().x() - 20);
    // Both ways are open in the middle.
    EXPECT_TRUE(ArrowEnabled(tabs, CTabArrows::Left));
    EXPECT_TRUE(ArrowEnabled(tabs, CTabArrows::Right));

    for (int i = 0; i < 100; ++i)
        tabs->OnHScroll(SB_LINERIGHT);
    // A hundred steps ask for 2000 pixels, far past the end; the offset must stop exactly at the
    // maximum, even if that is no multiple of 20.
    EXPECT_EQ(tabs->GetScrollOffset(), maxOffset);
    // The last tab's end meets the strip's right end.
    EXPECT_EQ(CFlatTabLayout::Right(tabs->GetTabRect(11)) + 1, CFlatTabLayout::Right(tabs->GetStripRect()));
    EXPECT_TRUE(ArrowEnabled(tabs, CTabArrows::Left));
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Right));

    tabs->OnHScroll(SB_LINELEFT);
    // The step back is a full 20 from the clamped end, so the surplus steps above were not
    // remembered.
    EXPECT_EQ(tabs->GetScrollOffset(), maxOffset - 20);
    EXPECT_TRUE(ArrowEnabled(tabs, CTabArrows::Right));
    for (int i = 0; i < 100; ++i)
        tabs->OnHScroll(SB_LINELEFT);
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Left));

    // A disabled arrow does nothing when clicked.
    QTest::mouseClick(arrows, Qt::LeftButton, {}, arrows->ArrowRect(CTabArrows::Left).center());
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
}

TEST_F(FlatTabCtrlTest, HoldingAnArrowRepeatsUntilTheEnd)
{
    AddPages(12);
    CTabArrows* arrows = tabs->GetArrows();
    // Pressed and not released: a single click moves only 20 pixels, so reaching the end proves
    // the repeat. qWaitFor runs the event loop, which the repeat needs, and gives up after 10
    // seconds.
    QTest::mousePress(arrows, Qt::LeftButton, {}, arrows->ArrowRect(CTabArrows::Right).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->GetScrollOffset() == tabs->GetMaxOffset(); }, 10000));
    QTest::mouseRelease(arrows, Qt::LeftButton, {}, arrows->ArrowRect(CTabArrows::Right).center());
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Right));
}

TEST_F(FlatTabCtrlTest, LargeApplicationFontIsFittedToTheTabs)
{
    const QFont saved = QApplication::font();
    QFont large = saved;
    large.setPixelSize(40);
    // Set before `big` is constructed, so that the control meets the large font from its start.
    QApplication::setFont(large);
    CFlatTabCtrl big;
    EXPECT_LE(QFontMetrics(big.GetTabFont()).height() + 2, big.GetTabHeight());
    // Together with the line before, this leaves two possible heights: for tabs 16 high, say, the
    // font has to be 13 or 14 high.
    EXPECT_GT(QFontMetrics(big.GetTabFont()).height() + 4, big.GetTabHeight());   // no smaller than needed
    EXPECT_EQ(big.GetTabFont().family(), QStringLiteral("Arial"));
    // The checks above are EXPECTs, so this line is reached even when one of them fails.
    QApplication::setFont(saved);
}

TEST_F(FlatTabCtrlTest, ActiveTabFollowsTheWindowColour)
{
    AddPages(2);
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Base, QColor(250, 240, 200));
    QApplication::setPalette(changed);
    // Lets pending palette change events reach the widgets before the picture is taken.
    QCoreApplication::processEvents();
    const QImage image = tabs->grab().toImage();
    // Tab 0 is the active one: the first page added becomes active without a call.
    const QRect tab = tabs->GetTabRect(0);
    EXPECT_EQ(image.pixel(tab.x() + 5, tab.y() + 1), qRgb(250, 240, 200));
    QApplication::setPalette(saved);
}

TEST_F(FlatTabCtrlTest, WideningTheControlClampsTheOffset)
{
    AddPages(6);
    for (int i = 0; i < 100; ++i)
        tabs->OnHScroll(SB_LINERIGHT);
    // Six tabs must overflow the original width, otherwise there would be no offset to clamp.
    ASSERT_GT(tabs->GetScrollOffset(), 0);
    // At 1200 pixels all six tabs fit. An offset kept from before would leave the first tabs cut
    // off with no arrow enabled to bring them back.
    tabs->resize(1200, 120);
    EXPECT_EQ(tabs->GetMaxOffset(), 0);
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Left));
    EXPECT_FALSE(ArrowEnabled(tabs, CTabArrows::Right));
}

TEST_F(FlatTabCtrlTest, ActivatingAHiddenTabScrollsItIntoView)
{
    const auto pages = AddPages(12);
    const QRect strip = tabs->GetStripRect();
    // Makes sure that tab 9 really starts out cut off or hidden on the right.
    ASSERT_GT(CFlatTabLayout::Right(tabs->GetTabRect(9)), CFlatTabLayout::Right(strip));

    EXPECT_TRUE(tabs->SetActiveTab(9));
    QRect r = tabs->GetTabRect(9);
    EXPECT_GE(r.x(), strip.x());
    EXPECT_LE(CFlatTabLayout::Right(r), CFlatTabLayout::Right(strip));
    EXPECT_TRUE(pages[9]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());

    // The same in the other direction: tab 0 is now off to the left and must come back fully,
    // which means offset 0.
    EXPECT_TRUE(tabs->SetActiveTab(0));
    EXPECT_EQ(tabs->GetScrollOffset(), 0);
    EXPECT_EQ(tabs->GetTabRect(0).x(), strip.x());

    // Valid indexes are 0 to 11. One past the end and -1 are refused, and the active tab stays as
    // it was.
    EXPECT_FALSE(tabs->SetActiveTab(12));
    EXPECT_FALSE(tabs->SetActiveTab(-1));
    EXPECT_EQ(tabs->GetActiveTab(), 0);
}

TEST_F(FlatTabCtrlTest, CtrlPageKeysWrapAroundAndNotifyTheParent)
{
    const auto pages = AddPages(3);
    QSignalSpy changes(tabs, &CFlatTabCtrl::ZQM_ONCHANGE_ACTIVE_TAB);
    // A widget receives the keyboard focus only in the active window. Where the platform still
    // reports no focus widget, the keys below go straight to the page.
    QApplication::setActiveWindow(parent.get());
    // Called with the spy already connected; the count of 1 after the first key shows that this
    // call emitted nothing.
    tabs->SetActiveTab(2);
    pages[2]->setFocus();

    // Page Down on the last of three tabs wraps from 2 to 0; Page Up below wraps from 0 back to 2.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pages[2], Qt::Key_PageDown,
                    Qt::ControlModifier);
    EXPECT_EQ(tabs->GetActiveTab(), 0);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 0);

    // Looked up again because switching tabs has hidden the page that had the focus.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : pages[0];
    QTest::keyClick(focus, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(tabs->GetActiveTab(), 2);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toInt(), 2);

    // Without Ctrl, or outside the control, the keys are left alone.
    QTest::keyClick(pages[2], Qt::Key_PageDown);
    // A widget without any relation to the control: its Ctrl+Page Down must not switch tabs here.
    auto outside = std::make_unique<QWidget>();
    QTest::keyClick(outside.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(tabs->GetActiveTab(), 2);
    EXPECT_EQ(changes.count(), 2);
    // A direct call does not notify.
    tabs->SetActiveTab(1);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(FlatTabCtrlTest, ClicksOnTabsActivateAndEmptyStripGoesToTheParent)
{
    AddPages(3);
    QSignalSpy changes(tabs, &CFlatTabCtrl::ZQM_ONCHANGE_ACTIVE_TAB);

    QTest::mouseClick(tabs, Qt::LeftButton, {}, InTab(1));
    EXPECT_EQ(tabs->GetActiveTab(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1);

    // The active tab again: nothing.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, InTab(1));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(parent->clicks.empty());

    // Empty strip right of the tabs: the parent gets the press in its own coordinates.
    const QPoint empty(CFlatTabLayout::Right(tabs->GetStripRect()) - 5, InTab(0).y());
    // Guards the test itself: the third tab must end left of the point that is taken for empty.
    ASSERT_LT(CFlatTabLayout::Right(tabs->GetTabRect(2)), empty.x());
    QTest::mousePress(tabs, Qt::LeftButton, {}, empty);
    QTest::mouseRelease(tabs, Qt::LeftButton, {}, empty);
    ASSERT_EQ(parent->clicks.size(), 1u);
    EXPECT_EQ(parent->clicks[0].type, QEvent::MouseButtonPress);
    // The control's position is added, here (10, 20), to get from its coordinates to the parent's.
    EXPECT_EQ(parent->clicks[0].pos, empty + tabs->pos());

    QTest::mouseDClick(tabs, Qt::LeftButton, {}, empty);
    // QTest also sends ordinary presses as part of a double click, so only the last record is
    // looked at and the count is a lower bound.
    ASSERT_GE(parent->clicks.size(), 2u);
    EXPECT_EQ(parent->clicks.back().type, QEvent::MouseButtonDblClick);
    EXPECT_EQ(parent->clicks.back().pos, empty + tabs->pos());

    // The top rows of the control are not handed over.
    const std::size_t before = parent->clicks.size();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(parent->clicks.size(), before);
    EXPECT_EQ(tabs->GetActiveTab(), 1);
}

TEST_F(FlatTabCtrlTest, PagesNeverShowTheirOwnHorizontalScrollBar)
{
    auto* tree = new QTreeWidget;
    auto* text = new QPlainTextEdit;
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // 500 characters without wrapping are wider than the page, so with the default policy a scroll
    // bar would appear.
    text->setPlainText(QString(500, QLatin1Char('x')));
    tabs->AddTab(tree, "Packet Explorer");
    tabs->AddTab(text, "Packet Output");
    EXPECT_EQ(tree->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The page has to be active first: on a hidden page the scroll bar would be invisible for that
    // reason alone.
    EXPECT_TRUE(tabs->SetActiveTab(1));
    EXPECT_EQ(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(text->horizontalScrollBar()->isVisible());
}

TEST_F(FlatTabCtrlTest, PagesAreDestroyedWithTheControl)
{
    const auto pages = AddPages(2);
    // A QPointer turns null when its object is destroyed, so the pages can be checked after the
    // delete without touching freed memory.
    QPointer<QWidget> first(pages[0]), second(pages[1]);
    delete tabs;
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
}

// Pictures for a person to look at: one tab, and more tabs than fit, scrolled and not.
TEST_F(FlatTabCtrlTest, Gallery)
{
    QDir().mkpath(PACTERRA_GALLERY_DIR);
    auto save = [](QWidget* w, const char* name) {
        const QImage image = w->grab().toImage();
        const QString path = QStringLiteral(PACTERRA_GALLERY_DIR "/%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(image.save(path)) << name;
        // Scaled up 3 times without smoothing, for looking at pixels.
        EXPECT_TRUE(image.scaled(image.size() * 3).save(
            QStringLiteral(PACTERRA_GALLERY_DIR "/%1-x3.png").arg(QLatin1String(name))));
    };
    auto* output = new QWidget;
    // Without this a plain QWidget does not paint its background, and the colour set next would
    // not show.
    output->setAutoFillBackground(true);
    output->setPalette(QPalette(QColor(222, 219, 189)));
    tabs->AddTab(output, "Packet Output");
    save(tabs, "flattab-one");

    for (const char* label : {"Packet Explorer", "Ethernet II", "Internet Protocol", "TCP", "Payload", "Summary"})
        tabs->AddTab(new QWidget, label);
    save(tabs, "flattab-many");
    // Index 4 is "TCP", since "Packet Output" was added first as tab 0. The picture is meant to
    // show a scrolled strip, which the last line confirms.
    tabs->SetActiveTab(4);
    save(tabs, "flattab-many-scrolled");
    EXPECT_GT(tabs->GetScrollOffset(), 0);
}
