/*
 * Hosts the hex output window as the one page of a tab control and passes data, clearing and
 * selection straight to it. OnCreate must succeed before these three calls, since it creates the
 * window they forward to.
 */
#include "panes/PacketOutputBar.h"

#include "panes/HexOutputWnd.h"
#include "widgets/FlatTabCtrl.h"

CPacketOutputBar::CPacketOutputBar(QWidget* parent) : CZQSizingControlBar(parent)
{
    setObjectName(QStringLiteral("outputBar"));
}

int CPacketOutputBar::OnCreate()
{
    if (CZQSizingControlBar::OnCreate() == -1)
        return -1;
    m_wndTabCtrl = new CFlatTabCtrl;
    if (!m_wndTabCtrl->Create(CFlatTabCtrl::FTS_FLAT, QRect(), this, 1))
        return -1;
    m_wndOutput = new CHexOutputWnd(m_wndTabCtrl);
    m_wndTabCtrl->AddTab(m_wndOutput, "Packet Output", -1);
    OnSize(GetNcLayout().client.width(), GetNcLayout().client.height());
    return 0;
}

void CPacketOutputBar::SetData(CByteView data)
{
    m_wndOutput->SetData(data);
}

void CPacketOutputBar::ClearData()
{
    m_wndOutput->ClearData();
}

void CPacketOutputBar::SetSelection(int nFirst, int nLast)
{
    m_wndOutput->SetSelection(nFirst, nLast);
}

void CPacketOutputBar::OnSize(int cx, int cy)
{
    // A resize before OnCreate has made the tab control is skipped; OnCreate applies the size
    // itself at its end.
    if (m_wndTabCtrl)
        m_wndTabCtrl->setGeometry(contentsRect().left(), contentsRect().top(), cx, cy);
}
