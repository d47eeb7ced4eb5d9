/*
 * Picks a compiled-in XPM by resource id and converts it to RGB32, giving unknown ids a null
 * image.
 */
#include "widgets/WidgetBitmaps.h"

#include "res/analyser/WidgetBitmaps.h"

namespace {
#include "res/analyser/CaptionGlyphs.xpm"
}

QImage LoadWidgetBitmap(UINT nId)
{
    switch (nId) {
    case IDB_CAPTION_GLYPHS:
        return QImage(caption_glyphs_xpm).convertToFormat(QImage::Format_RGB32);
    default:
        return QImage();
    }
}
