#pragma once
// CZQSizingControlBar: a control bar that docks at any side of the frame or floats, and that the user sizes
// by dragging its raised edges. Bars of one dock row share the row's length. Created with a caption it shows,
// while docked, a caption band in the title-bar colours with its title and two caption buttons: close, and
// maximise in the row. Its margin strip (edges, band, buttons) is sized, painted and hit-tested here; the
// one child window fills the client area inside it.
#include "framework/String.h"
#include "framework/ui/ControlBar.h"
#include "widgets/SizingBarGeometry.h"

#include <QBasicTimer>
#include <QSize>

#include <vector>

class CFrameWnd;

class CZQSizingControlBar : public CControlBar {
    Q_OBJECT
public:
    explicit CZQSizingControlBar(QWidget* parent = nullptr);
    ~CZQSizingControlBar() override;

    // Creates the bar as a child of `pParentWnd` with `title` as window text: every size becomes
    // `sizeDefault`, the caption band is as thick as the shared normal font's line (at least 12) when
    // `bHasGripper`, and the bar style is `dwStyle` & CBRS_ALL plus CBRS_SIZE_DYNAMIC. Runs OnCreate; false
    // when it fails or there is no parent.
    virtual bool Create(const CString& title, CFrameWnd* pParentWnd, QSize sizeDefault, bool bHasGripper, UINT nID,
                        DWORD dwStyle);
    // The creation steps of the window: 0 on success, -1 on failure. Derived bars build their children here.
    virtual int OnCreate();
    bool DestroyWindow();

    // Every live sizing bar, and whether a control bar is one.
    static const std::vector<CZQSizingControlBar*>& GetAllBars();
    static bool IsSizingBar(const CControlBar* bar);

    // Docking side and place.
    SizingBar::Side GetSide() const;
    bool IsHorzDocked() const { return SizingBar::IsHorz(GetSide()); }
    bool IsVertDocked() const { return SizingBar::IsVert(GetSide()); }
    bool IsDocked() const { return GetSide() != SizingBar::Side::Floating; }
    // The row's visible sizing bars in list order (this one included when docked and visible).
    std::vector<CZQSizingControlBar*> CollectRowBars() const;
    SizingBar::RowPlace GetRowPlace() const;

    // Sizes: while docked top/bottom, left/right, floating; the lower bound of all.
    QSize m_szHorz{200, 200};
    QSize m_szVert{200, 200};
    QSize m_szFloat{200, 200};
    QSize m_szMin{33, 32};
    // The docked size on the current side (horizontal size when docked top or bottom).
    QSize GetDockedSize() const { return IsHorzDocked() ? m_szHorz : m_szVert; }
    void SetDockedSize(const QSize& size) { (IsHorzDocked() ? m_szHorz : m_szVert) = size; }

    QSize CalcFixedLayout(bool bStretch, bool bHorz) override;
    QSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI() override;
    void setVisible(bool visible) override;

    // Fits the row to `nLength`; false when the row is too short and this bar moved to a row of its own.
    bool ShareRowLength(int nLength, bool bHorz);

    // Margin strip as last computed, relative to the window.
    const SizingBar::NcLayout& GetNcLayout() const { return m_nc; }
    QRect GetCaptionBandRect() const;
    QRect GetButtonRect(int button) const;
    int GetCaptionBand() const { return m_cyGripper; }
    DWORD GetEdgeFlags() const { return m_dwSCBStyle; }
    // Where `pt` (window coordinates) lies: an edge, a caption button, the client area or the caption.
    int HitTest(const QPoint& pt) const;

    // Edge dragging.
    bool IsTracking() const { return m_bTracking; }
    int GetTrackedEdge() const { return m_htEdge; }
    QSize GetDragMin() const { return m_szMinT; }
    QSize GetDragMax() const { return m_szMaxT; }
    virtual void BeginEdgeDrag(int edge, const QPoint& globalPt);
    virtual void EndEdgeDrag();
    virtual void UpdateDragSize(const QPoint& globalPt);
    // Shows the drag frame of the tracked edge (or hides it).
    virtual void ToggleDragFrame(bool show = true);
    virtual void PackRow();
    // The mouse grab went elsewhere (another window took it, the button went up where the bar never heard
    // of it): an edge drag ends where it got to, a pressed caption button lifts without its action.
    void OnCaptureLost();

    // Caption buttons and the maximised state.
    struct CaptionButton {
        bool bPushed = false;
        bool bInside = false;
        int nHit = 0;
        UINT nTipId = 0;
        bool bHidden = false;
        QPoint pos;
    };
    const CaptionButton& GetButton(int button) const { return m_buttons[button]; }
    bool IsMaximized() const { return m_bMaximized; }
    bool IsAloneInRow() const { return m_bAloneInRow; }
    bool IsActive() const { return m_bActive; }
    void ToggleMaximized();
    // The tooltip text of a caption button now (string 16011, 16012 or 16013).
    CString GetButtonTip(int button) const;
    virtual void PaintCaptionBand(QPainter& p, const QRect& rect);

    // Recomputes the margin strip for the current size, side and row place, and places the child.
    void RecalcNcLayout();

protected:
    // The client area got a new size: derived bars size their child here.
    virtual void OnSize(int cx, int cy);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PaintButton(QPainter& p, int button);
    void RepaintButton(int button);
    void NcPress(int hit, const QPoint& globalPt);
    void TrackButtons(const QPoint& pt);
    void ReleaseButtons(const QPoint& pt);
    void UpdateMaximizedState();
    void UpdateCursor(int hit);
    // Holds the grab for an edge drag or a pressed button, and watches that it stays ours.
    void TakeGrab();
    bool HoldsGrab() const { return m_bTracking || m_nPushed >= 0; }

    DWORD m_dwSCBStyle = 0;     // edge flags
    int m_cyGripper = 0;        // caption band thickness
    bool m_bTracking = false;
    int m_htEdge = 0;
    QPoint m_ptOld;             // global pointer position at the start of the drag
    QSize m_szOld;              // size before the drag, and the size to restore after maximising
    QSize m_szMinT, m_szMaxT;
    bool m_bKeepSize = false;
    bool m_bParentSizing = false;
    bool m_bMaximized = false;
    bool m_bAloneInRow = false;
    bool m_bActive = false;
    bool m_bCreated = false;
    SizingBar::NcLayout m_nc;
    CaptionButton m_buttons[2];
    int m_nPushed = -1;
    QBasicTimer m_grabWatch;    // runs while HoldsGrab()
};
