#pragma once
// Dialog templates of the settings sheet's pages and of the adapter information dialog, in dialog units
// of the dialog font. Controls without an id have id 0.
#include "res/analyser/Resources.h"

const CDialogTemplate& ColorPageTemplate();       // dialog 106, "Colors"
const CDialogTemplate& BufferPageTemplate();      // dialog 107, "Buffer Size"
const CDialogTemplate& NetworkAdaptersTemplate(); // dialog 135, "Info"
