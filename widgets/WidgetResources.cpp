#include "widgets/WidgetResources.h"

#include "res/analyser/WidgetBitmaps.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace {
CWidgetResources* g_pResources = nullptr;

void DestroyResources()
{
    delete g_pResources;
    g_pResources = nullptr;
}
}

CWidgetResources& CWidgetResources::Get()
{
    if (!g_pResources) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            qFatal("CWidgetResources used before the application exists");
        g_pResources = new CWidgetResources;
        // Lives until the application object is destroyed; a later application gets a fresh instance.
        qAddPostRoutine(DestroyResources);
    }
    return *g_pResources;
}

CWidgetResources::CWidgetResources()
    : m_clrBtnFace(GetSysColor(COLOR_BTNFACE)),
      m_clrBtnShadow(GetSysColor(COLOR_BTNSHADOW)),
      m_clrBtnHighlight(GetSysColor(COLOR_BTNHIGHLIGHT)),
      m_clrBtnText(GetSysColor(COLOR_BTNTEXT)),
      m_clr3dDkShadow(GetSysColor(COLOR_3DDKSHADOW)),
      m_clr3dLight(GetSysColor(COLOR_3DLIGHT))
{
    m_brFace = QBrush(ToQColor(m_clrBtnFace));

    // The menu font's size, weight and slant; its face is the application's own font, which stands in
    // for the classic dialog face here.
    const QFont menuFont = QApplication::font("QMenu");
    m_fontNormal = QApplication::font();
    if (menuFont.pixelSize() > 0)
        m_fontNormal.setPixelSize(menuFont.pixelSize());
    else
        m_fontNormal.setPointSizeF(menuFont.pointSizeF());
    m_fontNormal.setWeight(menuFont.weight());
    m_fontNormal.setItalic(menuFont.italic());
    m_nNormalLineHeight = QFontMetrics(m_fontNormal).height() + 2;

    m_fontVertical = m_fontNormal;
    m_fontVertical.setFamily(QStringLiteral("Arial"));
}

void CWidgetResources::DrawVerticalText(QPainter& p, int x, int y, const QString& text) const
{
    p.save();
    p.setFont(m_fontVertical);
    p.translate(x, y);
    p.rotate(-90);
    const QFontMetrics fm(m_fontVertical);
    p.drawText(QPoint(0, fm.ascent()), text);
    p.restore();
}

bool CWidgetResources::LoadCaptionStrip()
{
    if (m_captionStrip.IsLoaded())
        return true;
    if (!m_captionStrip.LoadBitmap(IDB_CAPTION_GLYPHS, QSize(kGlyphSize, kGlyphSize)))
        return false;
    m_captionStrip.SetKeyColor(kGlyphKey);
    // The artwork is drawn in the standard black, greys and white; show it in the palette's colours.
    m_captionStrip.MapColors({
        {RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
        {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
        {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
        {RGB(223, 223, 223), GetSysColor(COLOR_3DLIGHT)},
        {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)},
    });
    return true;
}

const CGlyphStrip& CWidgetResources::GetCaptionStrip()
{
    LoadCaptionStrip();
    return m_captionStrip;
}

void CWidgetResources::DrawGlyph(QPainter& p, int index, int x, int y)
{
    if (LoadCaptionStrip())
        m_captionStrip.Draw(p, index, x, y);
}
