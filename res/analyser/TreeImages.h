#pragma once
// Bitmap 131: the explorer tree's fifteen 16 x 15 images side by side (240 x 15), transparent where the
// classic strip had its white mask colour.
#include <QPixmap>

QPixmap ExplorerTreeStrip();
inline constexpr int kTreeImageWidth = 16;
inline constexpr int kTreeImageHeight = 15;
inline constexpr int kTreeImageCount = 15;
