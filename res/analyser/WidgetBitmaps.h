#pragma once
// Bitmap resource ids of the shared widgets (images in res/analyser, loaded by widgets/WidgetBitmaps.cpp).
#include "framework/Types.h"

// Caption button glyphs of the sizing docking bar: 28 glyphs of 9 x 9, magenta transparent.
inline constexpr UINT IDB_CAPTION_GLYPHS = 132;
