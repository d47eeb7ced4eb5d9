#pragma once
// CExplorerTreeCtrl: the tree of the "Packet Explorer" pane. It shows the decoded packet that the main frame
// builds into it, with the images of strip 131 and the profile's colours, and turns the selection of a field
// into a byte range that it sends to the main frame as WM_SHOW_BYTE_RANGE. Its items know the display filter
// field they stand for, which their context menu applies or copies.
#include "framework/String.h"
#include "framework/Types.h"
#include "framework/ByteView.h"
#include "framework/ui/Gdi.h"
#include "panes/ExplorerFields.h"

#include <QIcon>
#include <QTreeWidget>

#include <functional>
#include <vector>

class CStreamAnalysis;

class CFrameWnd;
class QMenu;

class CExplorerTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kControlId = 133;

    explicit CExplorerTreeCtrl(QWidget* parent = nullptr);

    // Places the tree in `pParent` at `rect` with control id `nId` (style bits: WS_VISIBLE).
    bool Create(DWORD dwStyle, const QRect& rect, QWidget* pParent, UINT nId);
    // The image list from bitmap 131, 16 pixels per image.
    void SetupImages();
    void SetColors(COLORREF background, COLORREF text);
    COLORREF GetBkColor() const { return m_clrBk; }
    COLORREF GetTextColor() const { return m_clrText; }

    // Appends an item after the last child of `parent` (null: top level) with image and selected image.
    QTreeWidgetItem* InsertItem(const CString& text, int image, QTreeWidgetItem* parent);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // The frame the tree reports to: the main frame of the pane, docked or floating.
    CFrameWnd* GetReportFrame() const;

    // The frame the tree decodes, copied while it is on show: the selected field's range is read from it. The
    // stream fields read the analysis `analysis` gives (asked when needed, as it grows) at `position`.
    using AnalysisSource = std::function<const CStreamAnalysis*()>;
    void SetFrame(CByteView frame, AnalysisSource analysis = {}, int position = -1)
    {
        m_frame.assign(frame.begin(), frame.end());
        m_analysis = std::move(analysis);
        m_position = position;
    }

    // The display filter field an item stands for (set where the tree is built), or null.
    static void SetItemField(QTreeWidgetItem* item, const CFilterField* field);
    static const CFilterField* GetItemField(const QTreeWidgetItem* item);
    // The selected item's field, and its filter expression and value on the frame (empty when it has none).
    const CFilterField* GetSelectedField() const;
    CString GetSelectedExpression() const;
    CString GetSelectedValue() const;
    // The item's context menu for the selected item: Apply and Prepare as Filter, Copy Value and Field Name,
    // each routed as a command through the report frame.
    QMenu* CreateItemMenu(QWidget* parent);
    // Empties the tree and forgets its frame.
    void ClearPacket();

    // TVN_SELCHANGED: outlines the selected field's bytes in the output pane.
    void OnSelChanged();

protected:
    // A right click selects the item under the pointer first.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The selected item's expression, or its value.
    CString DescribeSelected(bool expression) const;

    std::vector<QIcon> m_images;
    COLORREF m_clrBk = RGB(255, 255, 255);
    COLORREF m_clrText = RGB(0, 0, 0);
    UINT m_nId = 0;
    std::vector<BYTE> m_frame;
    AnalysisSource m_analysis;
    int m_position = -1;
};
