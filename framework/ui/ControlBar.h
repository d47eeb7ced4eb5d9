#pragma once
// CControlBar: a bar that sits in one of the frame's dock bars or floats in a small tool window. The frame's
// dock site lays the docked bars out in rows around the view; a bar reports its size through CalcFixedLayout
// and CalcDynamicLayout. The docking drag and the double-click toggle live in its CDockContext.
#include "framework/Types.h"

#include <QSize>
#include <QWidget>

#include <memory>

class CDockBar;
class CDockContext;
class CDockSite;
class CFrameWnd;
class CMiniDockFrameWnd;

class CControlBar : public QWidget {
    Q_OBJECT
public:
    explicit CControlBar(QWidget* parent = nullptr);
    ~CControlBar() override;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    int GetDlgCtrlID() const { return m_nId; }
    void SetDlgCtrlID(int id) { m_nId = id; }

    // Sides it may dock at (CBRS_ALIGN_*); gives it a dock context.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetEnabledAlignment() const { return m_dwDockStyle; }
    CDockContext* GetDockContext() const { return m_pDockContext.get(); }

    // The dock bar that holds it (null while floating or not placed), and its id (0 when not docked).
    CDockBar* GetDockBar() const { return m_pDockBar; }
    UINT GetDockBarId() const;
    bool IsFloating() const { return m_pMiniFrame != nullptr; }
    CMiniDockFrameWnd* GetMiniFrame() const { return m_pMiniFrame; }
    // The frame it belongs to, docked or floating.
    CFrameWnd* GetDockingFrame() const { return m_pFrame; }
    CDockSite* GetDockSite() const;

    // Size in a dock row (stretch: the whole row) or, for dynamic bars, in the given layout mode.
    virtual QSize CalcFixedLayout(bool bStretch, bool bHorz);
    virtual QSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // Runs with the frame's idle update.
    virtual void OnUpdateCmdUI() {}

    // Showing or hiding a bar lays the frame out again; a floating bar shows and hides its tool window.
    void setVisible(bool visible) override;

protected:
    void SetDockingFrame(CFrameWnd* frame) { m_pFrame = frame; }

    DWORD m_dwStyle = 0;
    int m_nId = 0;

private:
    friend class CDockSite;
    friend class CDockBar;
    friend class CMiniDockFrameWnd;
    DWORD m_dwDockStyle = 0;
    std::unique_ptr<CDockContext> m_pDockContext;
    CDockBar* m_pDockBar = nullptr;
    CMiniDockFrameWnd* m_pMiniFrame = nullptr;
    CFrameWnd* m_pFrame = nullptr;
};
