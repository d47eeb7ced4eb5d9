#pragma once
// CHexCtrl: shows a packet's bytes as a three-column dump (offset, hexadecimal bytes, printable
// characters), outlines one byte range in the hex column and scrolls vertically by lines. It knows
// nothing of protocols: it gets a copy of the bytes and, separately, the range to outline.
#include "framework/Types.h"
#include "framework/ByteView.h"
#include "framework/ui/Gdi.h"
#include "panes/HexLayout.h"

#include <QAbstractScrollArea>
#include <QFont>

#include <string>
#include <vector>

class CHexCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The control's own style bit: a 5-pixel margin and a vertical scroll bar that it drives. Without
    // it there is neither, and the top line never changes.
    static constexpr DWORD HCS_SCROLLMARGIN = 0x0004;

    // Fixed colours of the dump.
    static constexpr COLORREF kOffsetBk = RGB(0, 0, 0);
    static constexpr COLORREF kOffsetText = RGB(255, 255, 0);
    static constexpr COLORREF kHexBk = RGB(175, 170, 160);
    static constexpr COLORREF kHexText = RGB(0, 0, 0);
    static constexpr COLORREF kSelectionFill = RGB(255, 255, 0);
    static constexpr COLORREF kSelectionOutline = RGB(255, 0, 0);
    static constexpr COLORREF kTextBk = RGB(0, 0, 0);
    static constexpr COLORREF kTextChars = RGB(0, 255, 0);

    // Reads the background colour from the profile ("Color", "OutputBk").
    explicit CHexCtrl(QWidget* parent = nullptr);

    // Places the control in `pParent` at `rect` with control id `nId` and style bits `dwStyle`
    // (WS_VISIBLE, HCS_SCROLLMARGIN).
    bool Create(const QRect& rect, QWidget* pParent, UINT nId, DWORD dwStyle);

    // Keeps a copy of the bytes on show (the record's may not outlive the selection), clears the selection
    // and repaints; no bytes change nothing at all. The top line stays; the next layout lowers it if the new data is shorter.
    void SetData(CByteView data);
    // Drops the bytes; only the background shows.
    void ClearData();
    // Outlines bytes first..last (inclusive); -1 in either clears it. Never scrolls.
    void SetSelection(int nFirst, int nLast);

    // A scroll request: SB_LINEUP/DOWN by one line, SB_PAGEUP/DOWN by a page, SB_THUMBTRACK to the
    // scroll box's track position; other codes and a control without bytes do nothing.
    void OnVScroll(int nSBCode);
    // Moves the first visible line (with HCS_SCROLLMARGIN only), limited to 0 .. maximum top line.
    void SetTopLine(int nLine);

    // Measures the cell in the dump's font and lays the dump out in the current client area.
    void RecalcLayout();
    // Shows the vertical scroll bar while there is more than a page of lines; never the horizontal one.
    void UpdateScrollBars();

    const CHexLayout& GetLayout() const { return m_layout; }
    int GetTopLine() const { return m_layout.topLine; }
    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    int GetSelectionFirst() const { return m_nSelFirst; }
    int GetSelectionLast() const { return m_nSelLast; }
    COLORREF GetBkColor() const { return m_clrBk; }
    DWORD GetStyle() const { return m_dwStyle; }
    UINT GetId() const { return m_nId; }
    const QFont& GetDumpFont() const { return m_font; }

    // Line texts: the offset in upper-case hex with at least `nDigits` digits; the hex column's
    // 3B - 1 characters and the text column's B characters for the `nCount` bytes at `pBytes`.
    static std::string FormatOffset(int nOffset, int nDigits);
    static std::string FormatHexLine(const BYTE* pBytes, int nCount, int nBytesPerLine);
    static std::string FormatTextLine(const BYTE* pBytes, int nCount, int nBytesPerLine);
    // The whole dump as text, one line per `nBytesPerLine` bytes: offset, hex column and text column, two
    // blanks apart; the last line's text column holds only its own bytes.
    static std::string FormatDump(const BYTE* pBytes, int nLength, int nBytesPerLine);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    bool HasScrollMargin() const { return (m_dwStyle & HCS_SCROLLMARGIN) != 0; }
    void PostUpdateScrollBars();

    QFont m_font;                 // the system's fixed-pitch font, spaced to whole-pixel cells
    std::vector<BYTE> m_bytes;    // owned copy of the packet's bytes
    CHexLayout m_layout;
    int m_nSelFirst = -1;
    int m_nSelLast = -1;
    COLORREF m_clrBk;
    DWORD m_dwStyle = 0;
    UINT m_nId = 0;
    bool m_bScrollUpdatePosted = false;
    bool m_bSettingScrollBar = false;
};
