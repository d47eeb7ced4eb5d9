/*
 * Builds the pane from the outside in: OnCreate makes the tab control, then the tree as its child,
 * then gives the tree images and colours and adds it as the single tab. OnSize keeps the tab
 * control over the client area, and ApplyTreeColors can run again later to take up changed profile
 * colours.
 */
#include "panes/PacketExplorerBar.h"

#include "framework/Profile.h"
#include "framework/ui/WindowStyles.h"
#include "settings/ProfileKeys.h"
#include "widgets/FlatTabCtrl.h"

CPacketExplorerBar::CPacketExplorerBar(QWidget* parent) : CZQSizingControlBar(parent)
{
    setObjectName(QStringLiteral("explorerBar"));
}

int CPacketExplorerBar::OnCreate()
{
    if (CZQSizingControlBar::OnCreate() == -1)
        return -1;
    m_wndTabCtrl = new CFlatTabCtrl;
    if (!m_wndTabCtrl->Create(CFlatTabCtrl::FTS_FLAT, QRect(), this, 1))
        return -1;
    m_wndTree = new CExplorerTreeCtrl;
    if (!m_wndTree->Create(WS_CHILD | WS_VISIBLE, QRect(), m_wndTabCtrl, CExplorerTreeCtrl::kControlId))
        return -1;
    m_wndTree->SetupImages();
    ApplyTreeColors();
    m_wndTabCtrl->AddTab(m_wndTree, "Packet Explorer", -1);
    // OnSize does nothing while there is no tab control, so the current client size is applied
    // once here.
    OnSize(GetNcLayout().client.width(), GetNcLayout().client.height());
    return 0;
}

void CPacketExplorerBar::ApplyTreeColors()
{
    using namespace ProfileKeys;
    const auto bk = static_cast<COLORREF>(
        GetProfileInt(kColorSection, kWorkSpaceColor, static_cast<int>(kWorkSpaceColorDefault)));
    const auto text = static_cast<COLORREF>(
        GetProfileInt(kColorSection, kWorkSpaceTextColor, static_cast<int>(kWorkSpaceTextColorDefault)));
    if (m_wndTree)
        m_wndTree->SetColors(bk, text);
}

void CPacketExplorerBar::OnSize(int cx, int cy)
{
    if (m_wndTabCtrl)
        m_wndTabCtrl->setGeometry(contentsRect().left(), contentsRect().top(), cx, cy);
}
