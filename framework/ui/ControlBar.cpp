/*
 * Ties a bar to what holds it: a dock bar, a mini frame or neither. The holder pointers are only
 * read here, and the destructor and visibility code act on whichever is set. Sizes start from the
 * widget's sizeHint.
 */
#include "framework/ui/ControlBar.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/DockBar.h"
#include "framework/ui/DockContext.h"
#include "framework/ui/DockSite.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/MiniDockFrameWnd.h"

CControlBar::CControlBar(QWidget* parent) : QWidget(parent)
{
}

CControlBar::~CControlBar()
{
    // The dock bar must drop its pointer to this bar; a dock bar destroyed earlier has already set
    // m_pDockBar to null.
    if (m_pDockBar)
        m_pDockBar->RemoveBar(this);
    if (m_pMiniFrame)
        m_pMiniFrame->ReleaseBar();
}

void CControlBar::EnableDocking(DWORD dwDockStyle)
{
    m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY;
    if (!m_pDockContext)
        m_pDockContext = std::make_unique<CDockContext>(this);
}

UINT CControlBar::GetDockBarId() const
{
    return m_pDockBar ? m_pDockBar->GetDockBarId() : 0;
}

CDockSite* CControlBar::GetDockSite() const
{
    return m_pFrame ? m_pFrame->GetDockSite() : nullptr;
}

QSize CControlBar::CalcFixedLayout(bool bStretch, bool bHorz)
{
    // An invalid hint of -1 x -1 becomes 0 x 0; a hint of 200 x 30 stretched horizontally gives
    // 32767 x 30.
    QSize size = sizeHint().expandedTo(QSize(0, 0));
    if (bStretch)
        (bHorz ? size.rwidth() : size.rheight()) = 32767;
    return size;
}

QSize CControlBar::CalcDynamicLayout(int, DWORD dwMode)
{
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

void CControlBar::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (m_pMiniFrame) {
        m_pMiniFrame->setVisible(visible);
        return;
    }
    if (CDockSite* site = GetDockSite(); site && m_pDockBar)
        site->DelayRecalcLayout();
}
