/*
 * Keeps a glyph bitmap in two forms: the colours as loaded or mapped, and a copy whose key pixels
 * are transparent. Each change to the bitmap, its colours or the key rebuilds the copy through
 * RebuildMasked, and Draw reads only that copy.
 */
#include "widgets/GlyphStrip.h"

#include "widgets/WidgetBitmaps.h"

#include <QPainter>

#include <map>

namespace {
// COLORREF and QRgb store red and blue in opposite order. The result has alpha 255, which the
// pixel comparisons below rely on.
QRgb ToRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
}

bool CGlyphStrip::SetBitmap(const QImage& bitmap, QSize glyphSize)
{
    // Clearing first means a refused bitmap also drops the old strip. The key colour survives and
    // applies to the next bitmap.
    Clear();
    if (bitmap.isNull() || glyphSize.width() <= 0 || glyphSize.height() <= 0 || bitmap.width() < glyphSize.width())
        return false;
    m_bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    m_size = glyphSize;
    // A partial glyph at the right end is not counted: 50 pixels at width 16 give 3.
    m_nCount = m_bitmap.width() / glyphSize.width();
    RebuildMasked();
    return true;
}

bool CGlyphStrip::LoadBitmap(UINT nId, QSize glyphSize)
{
    return SetBitmap(LoadWidgetBitmap(nId), glyphSize);
}

void CGlyphStrip::Clear()
{
    m_bitmap = QImage();
    m_masked = QImage();
    m_size = QSize();
    m_nCount = 0;
}

void CGlyphStrip::SetKeyColor(COLORREF key)
{
    m_key = key;
    RebuildMasked();
}

void CGlyphStrip::MapColors(const std::vector<std::pair<COLORREF, COLORREF>>& fromTo)
{
    if (m_bitmap.isNull())
        return;
    std::map<QRgb, QRgb> map;
    // If a source colour is listed twice, emplace keeps the first pair.
    for (const auto& [from, to] : fromTo)
        map.emplace(ToRgb(from), ToRgb(to));
    for (int y = 0; y < m_bitmap.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_bitmap.scanLine(y));
        for (int x = 0; x < m_bitmap.width(); ++x) {
            // The top byte of an RGB32 pixel carries no colour, so it is forced to 255 before the
            // lookup.
            const auto it = map.find(line[x] | 0xFF000000u);
            if (it != map.end() && it->second != line[x])
                line[x] = it->second;
        }
    }
    // The key is matched against the mapped colours, so mapping a colour to the key makes it
    // transparent.
    RebuildMasked();
}

void CGlyphStrip::RebuildMasked()
{
    if (m_bitmap.isNull()) {
        m_masked = QImage();
        return;
    }
    m_masked = m_bitmap.convertToFormat(QImage::Format_ARGB32);
    if (!m_key)
        return;
    const QRgb key = ToRgb(*m_key);
    for (int y = 0; y < m_masked.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_masked.scanLine(y));
        for (int x = 0; x < m_masked.width(); ++x) {
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
        }
    }
}

void CGlyphStrip::Draw(QPainter& p, int index, int x, int y) const
{
    if (index < 0 || index >= m_nCount)
        return;
    // Glyph pixels are either fully opaque or fully transparent, so plain source-over copies the
    // opaque ones and leaves the target under key pixels as it was.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(x, y), m_masked, QRect(index * m_size.width(), 0, m_size.width(), m_size.height()));
    p.restore();
}
