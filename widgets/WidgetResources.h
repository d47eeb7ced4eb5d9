#pragma once
// CWidgetResources: the colours, brush and fonts that the self-drawn widgets share, and the strip of
// caption button glyphs. One instance per process, created on first use (the application must exist)
// and destroyed when the application ends. Every value is taken once: later palette changes do not
// reach it (widgets that keep brushes of their own refresh those themselves).
#include "framework/ui/Gdi.h"
#include "widgets/GlyphStrip.h"

#include <QBrush>
#include <QFont>

class QPainter;

class CWidgetResources {
public:
    // The process-wide instance; creates it on the first call.
    static CWidgetResources& Get();

    CWidgetResources(const CWidgetResources&) = delete;
    CWidgetResources& operator=(const CWidgetResources&) = delete;

    // Background fill of the widgets: the button face colour.
    const QBrush& GetFaceBrush() const { return m_brFace; }

    COLORREF GetBtnFace() const { return m_clrBtnFace; }
    COLORREF GetBtnShadow() const { return m_clrBtnShadow; }
    COLORREF GetBtnHighlight() const { return m_clrBtnHighlight; }
    COLORREF GetBtnText() const { return m_clrBtnText; }
    COLORREF Get3dDkShadow() const { return m_clr3dDkShadow; }
    COLORREF Get3dLight() const { return m_clr3dLight; }

    // Captions and labels: the menu font's size, weight and slant in the application's face.
    const QFont& GetNormalFont() const { return m_fontNormal; }
    // Vertical caption titles: the menu font's size in "Arial"; draw with DrawVerticalText.
    const QFont& GetVerticalFont() const { return m_fontVertical; }
    // Text height of the normal font + 2.
    int GetNormalLineHeight() const { return m_nNormalLineHeight; }

    // Draws `text` in the vertical font turned 90 degrees counter-clockwise, reading upward: (x, y) is the
    // top-left corner of the unturned text cell, so the text occupies x .. x + height, y - width .. y.
    void DrawVerticalText(QPainter& p, int x, int y, const QString& text) const;

    // Draws caption glyph `index` at (x, y), key colour transparent. The caption strip is loaded on the
    // first call; if that fails nothing is drawn and the next call tries again. An index outside the
    // strip draws nothing.
    void DrawGlyph(QPainter& p, int index, int x, int y);
    // The caption strip, loaded if needed; empty when the bitmap cannot be had.
    const CGlyphStrip& GetCaptionStrip();

    // Size and key colour of the caption glyphs.
    static constexpr int kGlyphSize = 9;
    static constexpr COLORREF kGlyphKey = RGB(255, 0, 255);

private:
    CWidgetResources();
    bool LoadCaptionStrip();

    QBrush m_brFace;
    COLORREF m_clrBtnFace;
    COLORREF m_clrBtnShadow;
    COLORREF m_clrBtnHighlight;
    COLORREF m_clrBtnText;
    COLORREF m_clr3dDkShadow;
    COLORREF m_clr3dLight;
    QFont m_fontNormal;
    QFont m_fontVertical;
    int m_nNormalLineHeight = 0;
    CGlyphStrip m_captionStrip;
};
