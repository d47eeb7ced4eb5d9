// Sizing docking bars in a frame: edge drags, row fitting, caption buttons, docking and floating.
#include "framework/ui/BarStyles.h"
#include "framework/ui/DockBar.h"
#include "framework/ui/DockContext.h"
#include "framework/ui/DockSite.h"
#include "framework/ui/DragFrameOverlay.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/MiniDockFrameWnd.h"
#include "framework/ui/StdIds.h"
#include "framework/ui/WindowStyles.h"
#include "widgets/ZQSizingControlBar.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// A bar whose client area holds one plain child, as the panes do.
class CTestBar : public CZQSizingControlBar {
public:
    int OnCreate() override
    {
        // The base class goes first, and its -1 is passed on, so no child is made for a bar that
        // failed to be created.
        if (CZQSizingControlBar::OnCreate() == -1)
            return -1;
        m_child = new QWidget(this);
        m_child->setAutoFillBackground(true);
        return 0;
    }
    void OnSize(int cx, int cy) override
    {
        // A size can arrive before OnCreate() has made the child. The arguments are the client
        // size; contentsRect() adds the offset past the margin strip.
        if (m_child)
            m_child->setGeometry(contentsRect().left(), contentsRect().top(), cx, cy);
    }
    QWidget* m_child = nullptr;
};

// Delivers a mouse event straight to the widget, so the effect can be checked right after the
// call. The button state follows Qt's rules: a press includes its button, a release no longer
// does, and a move names no button but lists the one held. A move with Qt::NoButton therefore
// looks like a pointer whose button is already up.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                         ? Qt::MouseButtons(type == QEvent::MouseMove ? button : Qt::NoButton)
                                         : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

class SizingBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CFrameWnd>();
        m_frame->resize(800, 600);
        m_frame->EnableDocking(CBRS_ALIGN_ANY);
        m_view = new QWidget;
        m_frame->SetCentralView(m_view);
        m_frame->show();
        // A fatal failure in SetUp() keeps the test body from running, so no test works with a
        // window that is not shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.get()));
    }
    void TearDown() override { m_frame.reset(); }

    // With a dockId of 0 the side follows from the alignment style, so CBRS_ALIGN_BOTTOM ends up
    // in the bottom dock bar. Tests that want two bars in one row dock the second again with a row
    // number.
    CTestBar* AddBar(const char* title, QSize size, DWORD align, UINT dockId = 0)
    {
        auto* bar = new CTestBar;
        EXPECT_TRUE(bar->Create(title, m_frame.get(), size, true, 100, WS_CHILD | WS_VISIBLE | align));
        bar->EnableDocking(CBRS_ALIGN_ANY);
        m_frame->DockControlBar(bar, dockId);
        Settle();
        return bar;
    }
    // Handles the waiting events first and then lays out the frame. Sizes and positions are read
    // after this, as docking and dragging may leave layout work pending.
    void Settle()
    {
        QCoreApplication::processEvents();
        m_frame->RecalcLayout();
    }
    CDockSite* Site() const { return m_frame->GetDockSite(); }
    // A point in the middle of an edge of a bar.
    static QPoint EdgePoint(CZQSizingControlBar* bar, int edge)
    {
        using namespace SizingBar;
        // Taken from the same geometry functions as the bar's own state, so the point stays right
        // whatever the side and size.
        return EdgeRect(bar->rect(), edge, bar->GetSide(), bar->GetEdgeFlags(), bar->GetRowPlace()).center();
    }
    // Drags an edge by an offset, from press to release. A failed ASSERT here leaves only this
    // helper and not the calling test.
    void DragEdge(CZQSizingControlBar* bar, int edge, QPoint by)
    {
        const QPoint from = EdgePoint(bar, edge);
        // Makes sure that the edge is really shown and hit; otherwise the press would start
        // something else, or nothing.
        ASSERT_EQ(bar->HitTest(from), edge);
        Send(bar, QEvent::MouseButtonPress, from);
        ASSERT_TRUE(bar->IsTracking());
        Send(bar, QEvent::MouseMove, from + by);
        Send(bar, QEvent::MouseButtonRelease, from + by);
        Settle();
    }

    std::unique_ptr<CFrameWnd> m_frame;
    QWidget* m_view = nullptr;
};
}

TEST_F(SizingBarTest, CreationSizesAndMinimum)
{
    CTestBar* bar = AddBar("Output", {200, 150}, CBRS_ALIGN_BOTTOM);
    EXPECT_EQ(bar->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_BOTTOM));
    EXPECT_EQ(bar->m_szMin, QSize(33, 32));
    EXPECT_EQ(bar->m_szFloat, QSize(200, 150));
    // Alone in the bottom row it takes the whole width; the view sits above it.
    EXPECT_EQ(bar->width(), Site()->width());
    EXPECT_EQ(bar->height(), 150);
    // QRect::bottom() is the last row inside the rectangle, so one more gives the first row below
    // the view.
    EXPECT_EQ(m_view->geometry().bottom() + 1, bar->mapTo(Site(), QPoint(0, 0)).y());
    EXPECT_TRUE(CZQSizingControlBar::IsSizingBar(bar));
    // The child fills the client area inside the margin strip.
    EXPECT_EQ(bar->m_child->geometry(), bar->GetNcLayout().client);
    // Dragged far below the minimum, it stops there.
    DragEdge(bar, HTTOP, {0, 1000});
    // Pulling the top edge down by 1000 would make 150 negative; the height stops at the minimum.
    EXPECT_EQ(bar->height(), 32);
}

TEST_F(SizingBarTest, OuterEdgeLeavesFourPixelsOfTheView)
{
    CTestBar* bar = AddBar("Explorer", {230, 200}, CBRS_ALIGN_LEFT);
    // Noted before the drag, because the limit is the bar's 230 plus all the view had, less 4.
    const int viewWidth = m_view->width();
    DragEdge(bar, HTRIGHT, {5000, 0});
    EXPECT_EQ(bar->width(), 230 + viewWidth - 4);
    EXPECT_EQ(m_view->width(), 4);
}

TEST_F(SizingBarTest, DragBetweenTwoBarsMovesLengthAndKeepsTheNeighboursMinimum)
{
    CTestBar* first = AddBar("One", {300, 150}, CBRS_ALIGN_BOTTOM);
    CTestBar* second = AddBar("Two", {300, 150}, CBRS_ALIGN_BOTTOM);
    // Put the second into the first's row.
    Site()->DockControlBar(second, AFX_IDW_DOCKBAR_BOTTOM, 0);
    Settle();
    // The edge between bars exists only when both share a row, so everything after this depends on
    // it.
    ASSERT_EQ(first->CollectRowBars().size(), 2u);
    const int total = first->width() + second->width();
    EXPECT_EQ(total, Site()->width());
    const int w1 = first->width();
    DragEdge(first, HTRIGHT, {40, 0});
    // The dragged bar gains exactly what the neighbour loses, so the row's total stays the same.
    EXPECT_EQ(first->width(), w1 + 40);
    EXPECT_EQ(first->width() + second->width(), total);
    DragEdge(first, HTRIGHT, {5000, 0});
    EXPECT_EQ(second->width(), 33);
    EXPECT_EQ(first->width() + second->width(), total);
    // The edge drag ended with the bar taking the row: it counts as maximised now.
    EXPECT_TRUE(first->IsMaximized());
}

TEST_F(SizingBarTest, ShortRowMovesTheFirstBarIntoARowOfItsOwn)
{
    CTestBar* first = AddBar("One", {300, 100}, CBRS_ALIGN_BOTTOM);
    CTestBar* second = AddBar("Two", {300, 100}, CBRS_ALIGN_BOTTOM);
    Site()->DockControlBar(second, AFX_IDW_DOCKBAR_BOTTOM, 0);
    Settle();
    CDockBar* dock = Site()->GetDockBar(AFX_IDW_DOCKBAR_BOTTOM);
    ASSERT_EQ(dock->GetRowCount(), 1);
    // 33 + 33 + 2 = 68 pixels are needed.
    Site()->resize(67, Site()->height());
    // Lays out the site directly. Settle() would go through the frame, which still has its old
    // size.
    Site()->RecalcLayout();
    // At 67 the row is one pixel short of what two bars need.
    EXPECT_EQ(dock->GetRowCount(), 2);
    // The bar that was first in the row ends up in the row after it, and the second stays in row
    // 0.
    EXPECT_EQ(dock->FindRow(second), 0);
    EXPECT_EQ(dock->FindRow(first), 1);
}

TEST_F(SizingBarTest, ExtraLengthSparesABarJustShown)
{
    CTestBar* first = AddBar("One", {300, 100}, CBRS_ALIGN_BOTTOM);
    CTestBar* second = AddBar("Two", {300, 100}, CBRS_ALIGN_BOTTOM);
    Site()->DockControlBar(second, AFX_IDW_DOCKBAR_BOTTOM, 0);
    Settle();
    m_frame->ShowControlBar(second, false);
    Settle();
    // While its neighbour is hidden, the remaining bar fills the row, so there is no free space
    // when the other returns.
    EXPECT_EQ(first->width(), Site()->width());
    // The width the bar is to come back with, set while it is hidden so that the layout on showing
    // it finds the value.
    second->m_szHorz.setWidth(200);
    m_frame->ShowControlBar(second, true);
    Settle();
    // The shown bar kept its 200 pixels; the first gave up the rest.
    EXPECT_EQ(second->width(), 200);
    EXPECT_EQ(first->width(), Site()->width() - 200);
}

TEST_F(SizingBarTest, MaximiseAndRestoreInARow)
{
    CTestBar* first = AddBar("One", {300, 100}, CBRS_ALIGN_BOTTOM);
    // Alone in its row the button does nothing.
    Send(first, QEvent::MouseButtonPress, first->GetButtonRect(1).center());
    Send(first, QEvent::MouseButtonRelease, first->GetButtonRect(1).center());
    EXPECT_FALSE(first->IsMaximized());
    CTestBar* second = AddBar("Two", {300, 100}, CBRS_ALIGN_BOTTOM);
    Site()->DockControlBar(second, AFX_IDW_DOCKBAR_BOTTOM, 0);
    Settle();
    // Remembered so that restoring can be checked against the exact widths, not just against any
    // split of the row.
    const int w1 = first->width(), w2 = second->width();
    EXPECT_EQ(QString::fromLocal8Bit(second->GetButtonTip(1).GetString()), QStringLiteral("Maximize"));
    Send(second, QEvent::MouseButtonPress, second->GetButtonRect(1).center());
    Send(second, QEvent::MouseButtonRelease, second->GetButtonRect(1).center());
    Settle();
    EXPECT_TRUE(second->IsMaximized());
    // Maximising pushes the neighbour down to its minimum and gives the rest of the row to this
    // bar.
    EXPECT_EQ(first->width(), 33);
    EXPECT_EQ(second->width(), Site()->width() - 33);
    // The tip names what the next click will do, so it changes with the state.
    EXPECT_EQ(QString::fromLocal8Bit(second->GetButtonTip(1).GetString()), QStringLiteral("Restore"));
    // The same button restores.
    Send(second, QEvent::MouseButtonPress, second->GetButtonRect(1).center());
    Send(second, QEvent::MouseButtonRelease, second->GetButtonRect(1).center());
    Settle();
    EXPECT_FALSE(second->IsMaximized());
    EXPECT_EQ(first->width(), w1);
    EXPECT_EQ(second->width(), w2);
}

TEST_F(SizingBarTest, CloseOnlyWhenReleasedOverTheButton)
{
    CTestBar* bar = AddBar("Explorer", {230, 200}, CBRS_ALIGN_LEFT);
    const QPoint close = bar->GetButtonRect(0).center();
    EXPECT_EQ(bar->HitTest(close), HTCLOSE);
    EXPECT_EQ(QString::fromLocal8Bit(bar->GetButtonTip(0).GetString()), QStringLiteral("Close"));
    Send(bar, QEvent::MouseButtonPress, close);
    EXPECT_TRUE(bar->GetButton(0).bPushed);
    Send(bar, QEvent::MouseMove, close + QPoint(40, 40));
    // The pointer is 40 pixels away in both directions, and the button notes that it is no longer
    // inside.
    EXPECT_FALSE(bar->GetButton(0).bInside);
    Send(bar, QEvent::MouseButtonRelease, close + QPoint(40, 40));
    // The release was off the button, so nothing is closed.
    EXPECT_FALSE(bar->isHidden());
    Send(bar, QEvent::MouseButtonPress, close);
    Send(bar, QEvent::MouseButtonRelease, close);
    Settle();
    // Closing hides the bar and does not delete it, which is why it can still be asked here.
    EXPECT_TRUE(bar->isHidden());
    // The view starts at the left border again, in the space the bar has given up.
    EXPECT_EQ(m_view->x(), 0);
}

TEST_F(SizingBarTest, ALostGrabEndsAnEdgeDragAndLiftsAPressedButton)
{
    CTestBar* bar = AddBar("Explorer", {230, 200}, CBRS_ALIGN_LEFT);
    QWidget other;
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // The ways a grab is lost: another window takes it, the button goes up where the bar never hears of it
    // (the pointer left the screen), the window loses activation.
    enum class Loss { OtherGrab, MoveWithoutButton, Deactivate };
    const auto lose = [&](Loss loss, QPoint at) {
        switch (loss) {
        case Loss::OtherGrab:
            // Another widget's grab takes the mouse away without any event sent to the bar by the
            // test.
            other.grabMouse();
            break;
        case Loss::MoveWithoutButton:
            // No button is held in this move, from which the bar can tell that it missed the
            // release.
            Send(bar, QEvent::MouseMove, at, Qt::NoButton);
            break;
        case Loss::Deactivate: {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(bar, &deactivate);
            break;
        }
        }
    };
    // All rounds use the same bar, and each drag leaves it 40 wider, so the edge and button
    // positions are worked out anew every time.
    for (Loss loss : {Loss::OtherGrab, Loss::MoveWithoutButton, Loss::Deactivate}) {
        SCOPED_TRACE(static_cast<int>(loss));
        // An edge drag ends where it got to, and the pointer's later moves no longer size the bar.
        const QPoint from = EdgePoint(bar, HTRIGHT);
        Send(bar, QEvent::MouseButtonPress, from);
        ASSERT_TRUE(bar->IsTracking());
        Send(bar, QEvent::MouseMove, from + QPoint(40, 0));
        // Read before the grab is lost; the later moves are measured against this width.
        const int reached = bar->GetDockedSize().width();
        lose(loss, from + QPoint(40, 0));
        // Waits instead of checking at once, which leaves room for a loss that shows only when the
        // event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->IsTracking(); }, 5000));
        EXPECT_FALSE(Site()->GetDragOverlay()->isVisible());
        // These come after the drag has ended. If they still counted, the bar would be 80 wider
        // than the width noted above.
        Send(bar, QEvent::MouseMove, from + QPoint(120, 0));
        Send(bar, QEvent::MouseButtonRelease, from + QPoint(120, 0));
        Settle();
        EXPECT_EQ(bar->GetDockedSize().width(), reached);
        EXPECT_NE(QWidget::mouseGrabber(), bar);
        // Without this the other window would keep its grab into the button check and the next
        // round. It does nothing when that window holds no grab.
        other.releaseMouse();

        // A pressed close button lifts without closing, even when the button then goes up over it.
        const QPoint close = bar->GetButtonRect(0).center();
        Send(bar, QEvent::MouseButtonPress, close);
        ASSERT_TRUE(bar->GetButton(0).bPushed);
        lose(loss, close);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->GetButton(0).bPushed; }, 5000));
        // The button is up by now, so a release over it has no press to complete and must not
        // close the bar.
        Send(bar, QEvent::MouseButtonRelease, close);
        Settle();
        EXPECT_FALSE(bar->isHidden());
        EXPECT_NE(QWidget::mouseGrabber(), bar);
        other.releaseMouse();
    }
}

TEST_F(SizingBarTest, DoubleClickOnTheCaptionFloatsAndDocksAgain)
{
    CTestBar* bar = AddBar("Explorer", {230, 200}, CBRS_ALIGN_LEFT);
    const QPoint caption = bar->GetCaptionBandRect().center();
    ASSERT_EQ(bar->HitTest(caption), HTCAPTION);
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, caption);
    Settle();
    ASSERT_TRUE(bar->IsFloating());
    // A floating bar belongs to no dock bar of the site, which shows as the id 0.
    EXPECT_EQ(bar->GetDockBarId(), 0u);
    // The floating window takes the size the bar was created with.
    EXPECT_EQ(bar->GetMiniFrame()->size(), QSize(230, 200));
    EXPECT_EQ(m_view->x(), 0);
    // A floating bar has no caption band, so the double click goes into the 5 pixel margin around
    // the client area.
    QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    Settle();
    EXPECT_FALSE(bar->IsFloating());
    // It returns to the side it had floated from.
    EXPECT_EQ(bar->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_EQ(m_view->x(), bar->width());
}

TEST_F(SizingBarTest, DockingDragToTheRightMiddleEscapeAndIntoAnotherRow)
{
    CTestBar* explorer = AddBar("Explorer", {230, 200}, CBRS_ALIGN_LEFT);
    CTestBar* output = AddBar("Output", {200, 150}, CBRS_ALIGN_BOTTOM);
    auto dragTo = [&](QPoint sitePt, bool escape = false) {
        // Callers give site coordinates, while events need the bar's own. The conversion is done
        // before the press, while the bar is still at its old place.
        const QPoint target = explorer->mapFromGlobal(Site()->mapToGlobal(sitePt));
        // A docked bar is picked up by its caption band, and a floating one, which has no band, by
        // its margin.
        const QPoint from = explorer->GetDockBarId() ? explorer->GetCaptionBandRect().center() : QPoint(2, 2);
        Send(explorer, QEvent::MouseButtonPress, from);
        ASSERT_TRUE(explorer->GetDockContext()->IsDragging());
        Send(explorer, QEvent::MouseMove, target);
        // During the drag only an outline is drawn on the overlay; the bar itself is moved on
        // release.
        EXPECT_FALSE(Site()->GetDragOverlay()->GetHollowFrames().empty());
        if (escape) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(explorer, &key);
            EXPECT_FALSE(explorer->GetDockContext()->IsDragging());
        }
        // Sent after Escape too, to show that the release of a cancelled drag docks nothing.
        Send(explorer, QEvent::MouseButtonRelease, target);
        Settle();
        EXPECT_TRUE(Site()->GetDragOverlay()->isHidden());
    };
    // To the right edge: docked right, caption band on top.
    dragTo(QPoint(Site()->width() - 3, 100));
    EXPECT_EQ(explorer->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_RIGHT));
    EXPECT_LT(explorer->GetCaptionBandRect().top(), explorer->GetNcLayout().client.top());
    // For a side-docked bar the band's thickness is its height.
    EXPECT_EQ(explorer->GetCaptionBandRect().height(), explorer->GetCaptionBand());
    // Escape leaves it where it was.
    dragTo(QPoint(300, 200), true);
    // The next drag goes to the same point without Escape and makes the bar float, so it is the
    // key that made the difference here.
    EXPECT_EQ(explorer->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_RIGHT));
    // To the middle of the view: it floats.
    dragTo(QPoint(300, 200));
    EXPECT_TRUE(explorer->IsFloating());
    // Back into the output pane's row.
    const QPoint overOutput = output->mapTo(Site(), QPoint(output->width() * 3 / 4, output->height() / 2));
    // The drop point lies three quarters along the output pane, past its middle, and the dragged
    // bar lands behind it.
    dragTo(overOutput);
    EXPECT_EQ(explorer->GetDockBarId(), UINT(AFX_IDW_DOCKBAR_BOTTOM));
    CDockBar* bottom = Site()->GetDockBar(AFX_IDW_DOCKBAR_BOTTOM);
    // The bar joined the existing row and did not open a second one.
    EXPECT_EQ(bottom->GetRowCount(), 1);
    EXPECT_EQ(bottom->GetRow(0), (std::vector<CControlBar*>{output, explorer}));
    // The two bars share the row's full width after the drop.
    EXPECT_EQ(output->width() + explorer->width(), Site()->width());
    // Docked at the bottom its caption band runs down its left side.
    EXPECT_LT(explorer->GetCaptionBandRect().left(), explorer->GetNcLayout().client.left());
}
