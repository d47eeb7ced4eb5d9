#pragma once
// Loads a bitmap resource of the shared widgets by id.
#include "framework/Types.h"

#include <QImage>

// The bitmap with resource id `nId` in RGB32, or a null image when there is no such resource.
QImage LoadWidgetBitmap(UINT nId);
