#pragma once
// CPacketExplorerBar: the "Packet explorer" docking pane: a flat tab control whose only page is the
// explorer tree.
#include "panes/ExplorerTreeCtrl.h"
#include "widgets/ZQSizingControlBar.h"

class CFlatTabCtrl;

class CPacketExplorerBar : public CZQSizingControlBar {
    Q_OBJECT
public:
    explicit CPacketExplorerBar(QWidget* parent = nullptr);

    int OnCreate() override;
    // Reads "WorkSpaceColor" and "WorkSpaceTextColor" again and recolours the tree.
    void ApplyTreeColors();

    CExplorerTreeCtrl* GetTreeCtrl() const { return m_wndTree; }
    CFlatTabCtrl* GetTabCtrl() const { return m_wndTabCtrl; }

protected:
    void OnSize(int cx, int cy) override;

private:
    CFlatTabCtrl* m_wndTabCtrl = nullptr;
    CExplorerTreeCtrl* m_wndTree = nullptr;
};
