#pragma once
// Menus as data: a program's menu resources are tables of these, turned into real menus by the frame.
#include "framework/Types.h"

#include <vector>

struct CMenuDef {
    const char* text = nullptr;  // null: a separator; "\t" separates the shortcut text shown at the right
    UINT id = 0;                 // 0 for a popup
    std::vector<CMenuDef> items; // the items of a popup

    static CMenuDef Separator() { return {}; }
    bool IsSeparator() const { return text == nullptr; }
    bool IsPopup() const { return text != nullptr && id == 0; }
};
