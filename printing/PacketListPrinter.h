#pragma once
// CPacketListPrinter: prints the packet list as the list holds it: every row, every column in its current
// display order and on-screen proportion, with the headings, and on every page a header with the two
// titles over a rule and a footer "Page n of m". All measurements are taken on the printer: one unit is
// one device pixel of the printer.
#include "framework/String.h"
#include "framework/ui/Rect.h"

#include <QSize>

#include <memory>
#include <vector>

class QFont;
class QPaintDevice;
class QPainter;
class QTableView;
struct CPrintInfo;

class CPacketListPrinter {
public:
    CPacketListPrinter();
    ~CPacketListPrinter();

    // The list printed: its model's rows and header texts, its header's widths and order, its font.
    void SetList(QTableView* list) { m_pList = list; }
    void SetAppTitle(const CString& title) { m_strAppTitle = title; }
    void SetDocTitle(const CString& title) { m_strDocTitle = title; }
    const CString& GetAppTitle() const { return m_strAppTitle; }
    const CString& GetDocTitle() const { return m_strDocTitle; }

    // Forgets the last job's layout; the margins and band heights go back to their defaults.
    void ResetLayout();
    // Creates the fonts, measures the page and the list, and sets the job's last page.
    void BeginPrinting(QPainter* pDC, CPrintInfo* pInfo);
    // Draws page pInfo->m_nCurPage: header, headings and that page's rows, footer.
    void PrintPage(QPainter* pDC, CPrintInfo* pInfo);
    void EndPrinting();

    // The layout of the current job, in printer pixels.
    int GetColumnWidth(int column) const;
    // The heading cell and the cell of list row `row` at display position `position`; empty past the body.
    CRect GetHeadingRect(int position) const;
    CRect GetCellRect(int row, int position) const;
    const CRect& GetPageRect() const { return m_rcPage; }
    const CRect& GetBodyRect() const { return m_rcBody; }
    const CRect& GetHeaderRect() const { return m_rcHeader; }
    const CRect& GetFooterRect() const { return m_rcFooter; }
    double GetScale() const { return m_dScale; }
    int GetRowsPerPage() const { return m_nRowsPerPage; }
    int GetPageCount() const { return m_nPages; }
    int GetItemCount() const { return m_nItems; }
    QSize GetRowSize() const { return m_sizeRow; }
    const QFont* GetTitleFont() const { return m_pTitleFont.get(); }
    const QFont* GetRowFont() const { return m_pRowFont.get(); }

    static const char* const kPageFormat;

private:
    // The list's font with this face (kept when empty), point size on the device and weight.
    std::unique_ptr<QFont> CreatePrinterFont(QPaintDevice* device, const char* face, int points, int weight) const;
    // Average character width and line height of `font` on the device.
    static QSize MeasureFont(QPaintDevice* device, const QFont& font);
    // Left edge of display position `position`, before the inner margin.
    int ColumnLeft(int position) const;
    CRect ColumnSpan(int position, int top, int bottom) const;

    CString m_strAppTitle;
    CString m_strDocTitle;
    QTableView* m_pList = nullptr;
    double m_dScale = 0;
    CRect m_rcHeader, m_rcFooter, m_rcBody, m_rcPrintable, m_rcPage;
    std::unique_ptr<QFont> m_pTitleFont, m_pFooterFont, m_pHeadingFont, m_pRowFont;
    QSize m_sizeTitle, m_sizeFooter, m_sizeRow; // average character width, line height
    CRect m_rcMargins;                         // left, top, right, bottom
    int m_nHeaderLines = 2;
    int m_nFooterLines = 2;
    int m_nColumns = 0;
    int m_nRowsPerPage = 0;
    int m_nPages = 0;
    int m_nItems = 0;
    std::vector<int> m_anColumnOrder; // the columns by display position
};
