#include "panes/HexCtrl.h"

#include "framework/Profile.h"
#include "framework/ui/ScrollCodes.h"
#include "framework/ui/WindowStyles.h"
#include "settings/ProfileKeys.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
// Every cell of the dump is W pixels wide, so that the outline computed in cells meets the text drawn
// as whole lines: the fixed font's advance is stretched to the whole pixel it is measured as.
QFont DumpFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int cell = QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    if (std::abs(advance - cell) > 0.001)
        font.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance);
    return font;
}
}

CHexCtrl::CHexCtrl(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_font(DumpFont()),
      m_clrBk(static_cast<COLORREF>(GetProfileInt(ProfileKeys::kColorSection, ProfileKeys::kOutputBk,
                                                  static_cast<int>(ProfileKeys::kOutputBkDefault))))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Painting covers the whole client area: nothing to erase first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::ArrowCursor);
}

bool CHexCtrl::Create(const QRect& rect, QWidget* pParent, UINT nId, DWORD dwStyle)
{
    m_nId = nId;
    m_dwStyle = dwStyle;
    setParent(pParent);
    setGeometry(rect);
    setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}

void CHexCtrl::SetData(CByteView data)
{
    if (data.empty())
        return;
    m_bytes.assign(data.begin(), data.end());
    m_nSelFirst = m_nSelLast = -1;
    viewport()->update();
}

void CHexCtrl::ClearData()
{
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    viewport()->update();
}

void CHexCtrl::SetSelection(int nFirst, int nLast)
{
    m_nSelFirst = nFirst;
    m_nSelLast = nLast;
    viewport()->update();
}

void CHexCtrl::OnVScroll(int nSBCode)
{
    if (m_bytes.empty())
        return;
    int nLine = m_layout.topLine;
    switch (nSBCode) {
    case SB_LINEUP: nLine -= 1; break;
    case SB_LINEDOWN: nLine += 1; break;
    case SB_PAGEUP: nLine -= m_layout.pageLines; break;
    case SB_PAGEDOWN: nLine += m_layout.pageLines; break;
    case SB_THUMBTRACK: nLine = verticalScrollBar()->sliderPosition(); break;
    default: return;
    }
    SetTopLine(std::max(0, nLine));
}

void CHexCtrl::SetTopLine(int nLine)
{
    if (!HasScrollMargin())
        return;
    nLine = std::clamp(nLine, 0, m_layout.maxTopLine);
    if (verticalScrollBar()->value() != nLine && nLine <= verticalScrollBar()->maximum()) {
        m_bSettingScrollBar = true;
        verticalScrollBar()->setValue(nLine);
        m_bSettingScrollBar = false;
    }
    if (nLine != m_layout.topLine) {
        m_layout.topLine = nLine;
        viewport()->update();
    }
}

void CHexCtrl::scrollContentsBy(int, int)
{
    // The scroll bar moved (arrows, page clicks, drag or wheel): follow it line-wise; the viewport's
    // pixels are never shifted, the dump is repainted from the new top line.
    if (!m_bSettingScrollBar)
        SetTopLine(verticalScrollBar()->value());
}

void CHexCtrl::RecalcLayout()
{
    const QFontMetrics fm(m_font);
    m_layout.Recalc(viewport()->rect(), HasScrollMargin(), fm.horizontalAdvance(QLatin1Char('0')), fm.height(),
                    GetLength(), m_layout.topLine);
    PostUpdateScrollBars();
}

void CHexCtrl::PostUpdateScrollBars()
{
    if (m_bScrollUpdatePosted)
        return;
    m_bScrollUpdatePosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_bScrollUpdatePosted = false;
        UpdateScrollBars();
    }, Qt::QueuedConnection);
}

void CHexCtrl::UpdateScrollBars()
{
    // Policies are only changed when they differ, so that settling the scroll bar never starts another
    // layout and paint by itself.
    auto setPolicy = [this](Qt::Orientation orientation, Qt::ScrollBarPolicy policy) {
        if (orientation == Qt::Horizontal && horizontalScrollBarPolicy() != policy)
            setHorizontalScrollBarPolicy(policy);
        else if (orientation == Qt::Vertical && verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    };
    setPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    if (!HasScrollMargin())
        return;
    QScrollBar* pBar = verticalScrollBar();
    if (m_layout.maxTopLine > 0) {
        m_bSettingScrollBar = true;
        pBar->setRange(0, m_layout.maxTopLine);
        pBar->setPageStep(std::max(1, m_layout.pageLines));
        pBar->setSingleStep(1);
        pBar->setValue(std::min(m_layout.topLine, m_layout.maxTopLine));
        m_bSettingScrollBar = false;
        pBar->setEnabled(true);
        setPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOn);
    } else {
        setPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    }
}

std::string CHexCtrl::FormatOffset(int nOffset, int nDigits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*X", nDigits, static_cast<unsigned>(nOffset));
    return text;
}

std::string CHexCtrl::FormatHexLine(const BYTE* pBytes, int nCount, int nBytesPerLine)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string line(static_cast<std::size_t>(std::max(0, 3 * nBytesPerLine - 1)), ' ');
    for (int i = 0; i < nCount && i < nBytesPerLine; ++i) {
        line[static_cast<std::size_t>(3 * i)] = kDigits[pBytes[i] >> 4];
        line[static_cast<std::size_t>(3 * i + 1)] = kDigits[pBytes[i] & 0x0F];
    }
    return line;
}

std::string CHexCtrl::FormatTextLine(const BYTE* pBytes, int nCount, int nBytesPerLine)
{
    std::string line(static_cast<std::size_t>(std::max(0, nBytesPerLine)), ' ');
    for (int i = 0; i < nCount && i < nBytesPerLine; ++i)
        line[static_cast<std::size_t>(i)] = pBytes[i] >= 0x20 && pBytes[i] <= 0x7E ? static_cast<char>(pBytes[i]) : '.';
    return line;
}

std::string CHexCtrl::FormatDump(const BYTE* pBytes, int nLength, int nBytesPerLine)
{
    std::string dump;
    const int B = std::max(1, nBytesPerLine);
    for (int offset = 0; offset < nLength; offset += B) {
        const int count = std::min(B, nLength - offset);
        // The hex column keeps its width so that the text columns line up; the text ends with the bytes.
        dump += FormatOffset(offset, CHexLayout::kOffsetDigits) + "  " + FormatHexLine(pBytes + offset, count, B) + "  "
                + FormatTextLine(pBytes + offset, count, count) + '\n';
    }
    return dump;
}

void CHexCtrl::paintEvent(QPaintEvent*)
{
    // The backing store already gives flicker-free double buffering; everything is painted here.
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), ToQColor(m_clrBk));
    RecalcLayout();
    if (m_bytes.empty())
        return;

    const CHexLayout& lay = m_layout;
    const int B = lay.bytesPerLine;
    const int nLength = GetLength();
    // Whole lines from the top line on, and a partly visible line below them drawn in full, cut at the
    // text area; the dump ends early at its last byte.
    const int nFirstByte = lay.topLine * B;
    const int nRows = std::min(lay.VisibleLines(), (nLength - nFirstByte + B - 1) / B);
    p.setClipRect(lay.textArea);
    p.setFont(m_font);
    const int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

    // Offset column: yellow on black.
    for (int row = 0; row < nRows; ++row) {
        const QRect r = lay.ColumnRect(CHexLayout::OffsetColumn, row);
        p.fillRect(r, ToQColor(kOffsetBk));
        p.setPen(ToQColor(kOffsetText));
        p.drawText(r, textFlags, QString::fromLatin1(FormatOffset(nFirstByte + row * B, lay.offsetDigits)));
    }

    // Hex column: grey, then the selection, then the digits over it.
    for (int row = 0; row < nRows; ++row)
        p.fillRect(lay.ColumnRect(CHexLayout::HexColumn, row), ToQColor(kHexBk));
    const std::vector<QPoint> outline = lay.BuildSelectionOutline(m_nSelFirst, m_nSelLast);
    if (!outline.empty()) {
        p.setPen(QPen(ToQColor(kSelectionOutline), 1));
        p.setBrush(ToQColor(kSelectionFill));
        p.drawPolygon(outline.data(), static_cast<int>(outline.size()));
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(ToQColor(kHexText));
    for (int row = 0; row < nRows; ++row) {
        const int nOffset = nFirstByte + row * B;
        const int nCount = std::min(B, nLength - nOffset);
        p.drawText(lay.ColumnRect(CHexLayout::HexColumn, row), textFlags,
                   QString::fromLatin1(FormatHexLine(&m_bytes[static_cast<std::size_t>(nOffset)], nCount, B)));
    }

    // Text column: green characters on black.
    for (int row = 0; row < nRows; ++row) {
        const int nOffset = nFirstByte + row * B;
        const int nCount = std::min(B, nLength - nOffset);
        const QRect r = lay.ColumnRect(CHexLayout::TextColumn, row);
        p.fillRect(r, ToQColor(kTextBk));
        p.setPen(ToQColor(kTextChars));
        p.drawText(r, textFlags,
                   QString::fromLatin1(FormatTextLine(&m_bytes[static_cast<std::size_t>(nOffset)], nCount, B)));
    }
}
