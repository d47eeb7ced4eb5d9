#pragma once
// Dialog template 100, the About box, in dialog units.
#include "res/analyser/Resources.h"

// Id of the controls the box never addresses (texts and pictures).
constexpr UINT IDC_STATIC = 0xFFFF;

const CDialogTemplate& AboutBoxTemplate();
