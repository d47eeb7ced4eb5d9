#pragma once
// CHexOutputWnd: the page of the "Packet Output" pane. It holds one hex output control, keeps it the
// size of its own client area and forwards the data operations to it.
#include "framework/ByteView.h"
#include "panes/HexCtrl.h"

#include <QWidget>

class CHexOutputWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr UINT kHexCtrlId = 103;

    explicit CHexOutputWnd(QWidget* parent = nullptr);

    void SetData(CByteView data) { m_wndHex.SetData(data); }
    void ClearData() { m_wndHex.ClearData(); }
    void SetSelection(int nFirst, int nLast) { m_wndHex.SetSelection(nFirst, nLast); }

    CHexCtrl& GetHexCtrl() { return m_wndHex; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CHexCtrl m_wndHex;
};
