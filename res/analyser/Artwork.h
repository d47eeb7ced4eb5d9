#pragma once
// The analyser's pictures, drawn in code so that they stay crisp and need no binary files.
#include "framework/Types.h"

#include <QIcon>
#include <QPixmap>

// One 16 x 15 toolbar image for a toolbar command (empty for ids without a picture).
QPixmap ToolbarImage(UINT id);
// Bitmap 130: the adapter icon of the adapter combo box (16 x 16, top-left corner used).
QPixmap AdapterBitmap();
// Bitmap 134: a strip of 16 x 16 small icons; image 2 is a packet, image 3 an adapter.
QPixmap SmallIconStrip();
QPixmap SmallIcon(int index);
// Icon 128: the application icon, in several sizes.
QIcon AppIcon();
