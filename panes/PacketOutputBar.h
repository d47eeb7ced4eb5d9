#pragma once
// CPacketOutputBar: the "Output" docking pane: a flat tab control whose only page is the hex output window.
#include "framework/ByteView.h"
#include "widgets/ZQSizingControlBar.h"

class CFlatTabCtrl;
class CHexOutputWnd;

class CPacketOutputBar : public CZQSizingControlBar {
    Q_OBJECT
public:
    explicit CPacketOutputBar(QWidget* parent = nullptr);

    int OnCreate() override;

    void SetData(CByteView data);
    void ClearData();
    void SetSelection(int nFirst, int nLast);

    CHexOutputWnd* GetOutputWnd() const { return m_wndOutput; }
    CFlatTabCtrl* GetTabCtrl() const { return m_wndTabCtrl; }

protected:
    void OnSize(int cx, int cy) override;

private:
    CFlatTabCtrl* m_wndTabCtrl = nullptr;
    CHexOutputWnd* m_wndOutput = nullptr;
};
