#pragma once
// CFlatTabCtrl: holds page windows and shows one at a time, with flat slanted tabs along the bottom edge
// (bold active tab joined to its page) and an arrow pair at the strip's left end that scrolls the tabs
// when they do not fit. Ctrl+Page Up / Ctrl+Page Down switch tabs with wrap-around.
#include "framework/String.h"
#include "framework/Types.h"
#include "widgets/FlatTabLayout.h"

#include <QBrush>
#include <QFont>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CTabArrows;

class CFlatTabCtrl : public QWidget {
    Q_OBJECT
public:
    enum : int { FTS_FLAT = 1 };  // the only mode: tabs at the bottom, arrows, bold active tab

    explicit CFlatTabCtrl(QWidget* parent = nullptr);
    ~CFlatTabCtrl() override;

    // Places the control in `pParent` at `rect` with control id `nId` and shows it.
    bool Create(int nMode, const QRect& rect, QWidget* pParent, int nId);

    // Adds `pPage` as a page (the control takes it over and destroys it with itself) under `label`;
    // the first tab becomes active. The image index is not drawn in flat mode.
    void AddTab(QWidget* pPage, const CString& label, int nImage = -1);
    // Shows page `nTab`; false for an index out of range. Does not notify the parent.
    bool SetActiveTab(int nTab);

    int GetDlgCtrlID() const { return m_nId; }
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    int GetActiveTab() const { return m_nActiveTab; }
    QWidget* GetPage(int nTab) const;
    QRect GetTabRect(int nTab) const;
    CString GetTabLabel(int nTab) const;
    QRect GetStripRect() const { return m_rectStrip; }
    QRect GetPageArea() const { return m_rectPages; }
    int GetTabHeight() const { return m_nTabHeight; }
    int GetScrollOffset() const { return m_nScrollOffset; }
    int GetMaxOffset() const { return m_nMaxOffset; }
    CTabArrows* GetArrows() const { return m_pArrows; }
    const QFont& GetTabFont() const { return m_fontTab; }
    const QFont& GetActiveTabFont() const { return m_fontActiveTab; }

    // An arrow request: SB_LINELEFT / SB_LINERIGHT scroll by 20 pixels; any other code only re-clamps.
    void OnHScroll(int nSBCode);

signals:
    // ZQM_ONCHANGE_ACTIVE_TAB: a tab click or a keyboard switch made `nTab` the active tab.
    void ZQM_ONCHANGE_ACTIVE_TAB(int nTab);

protected:
    // Draws one tab with the painter's brush, pen, font and text colour.
    virtual void DrawTab(QPainter& p, int nTab);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct TabItem {
        CString label;
        CString displayLabel;
        int nImage = -1;
        QPointer<QWidget> pPage;
        QRect rect;
        int nWidth = 0;
    };

    void PrepareTabFonts();
    void RecalcTabLayout();
    void MeasureTabs();
    void ClampTabScroll();
    void EnsureTabVisible();
    int TabFromPoint(const QPoint& pt) const;
    void PassToParent(QMouseEvent* event);
    void PlacePage(QWidget* pPage, int nWidth);

    std::vector<std::unique_ptr<TabItem>> m_tabs;
    int m_nActiveTab = -1;
    QRect m_rectStrip;
    QRect m_rectPages;
    int m_nTabHeight = 0;
    int m_nMargin = 3;            // frame around the page area and at the strip's ends
    int m_nScrollOffset = 0;      // pixels the tabs are scrolled to the left
    int m_nMaxOffset = 0;
    int m_nTotalWidth = 0;
    int m_nId = 0;
    CTabArrows* m_pArrows = nullptr;
    QFont m_fontTab;
    QFont m_fontActiveTab;
    QBrush m_brActive;            // window colour behind the active tab
};
