#pragma once
// CGlyphStrip: a row of equally sized small images cut from one bitmap, drawn one at a time with an
// optional key colour whose pixels leave the target untouched.
#include "framework/ui/Gdi.h"

#include <QImage>
#include <QSize>

#include <optional>
#include <utility>
#include <vector>

class QPainter;

class CGlyphStrip {
public:
    // Takes `bitmap` as the strip; the glyph count is its width / glyph width. A null bitmap or an empty
    // glyph size leaves the strip empty and returns false.
    bool SetBitmap(const QImage& bitmap, QSize glyphSize);
    // SetBitmap with the bitmap resource `nId` (widgets/WidgetBitmaps.h).
    bool LoadBitmap(UINT nId, QSize glyphSize);
    void Clear();

    // Pixels of this colour are transparent from now on.
    void SetKeyColor(COLORREF key);
    std::optional<COLORREF> GetKeyColor() const { return m_key; }

    // Replaces every pixel of a `from` colour by its `to` colour in one pass, so that a replacement is
    // never replaced again by a later pair.
    void MapColors(const std::vector<std::pair<COLORREF, COLORREF>>& fromTo);

    bool IsLoaded() const { return m_nCount > 0; }
    int GetCount() const { return m_nCount; }
    QSize GetGlyphSize() const { return m_size; }
    // The strip as it is drawn from, after any colour mapping.
    const QImage& GetBitmap() const { return m_bitmap; }

    // Draws glyph `index` with its top-left corner at (x, y). Target pixels under key-coloured glyph
    // pixels stay unchanged; every other glyph pixel replaces the target's. An index outside
    // 0 .. count - 1 draws nothing.
    void Draw(QPainter& p, int index, int x, int y) const;

private:
    void RebuildMasked();

    QImage m_bitmap;        // RGB32
    QImage m_masked;        // the same with key pixels fully transparent, what Draw paints from
    QSize m_size;
    int m_nCount = 0;
    std::optional<COLORREF> m_key;
};
