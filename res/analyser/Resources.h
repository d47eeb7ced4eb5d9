#pragma once
// The analyser's texts and tables: the application title, the document template string, the main menu,
// the command prompts, the toolbar layout and the adapter bar's dialog template.
#include "framework/String.h"
#include "framework/ui/Resource.h"

#include <vector>

extern const char* const kAppTitle;         // string 57344
extern const char* const kDocTemplate;      // string 128
extern const char* const kIdleMessage;      // the message pane's idle text

CMenuTemplate MainMenu();                   // menu 128
// Status-bar prompt of a command, "" when it has none.
CString CommandPrompt(UINT id);
// Toolbar 128, left to right; ID_SEPARATOR for a separator.
const std::vector<UINT>& ToolbarButtons();

// One control of a dialog template, in dialog units.
struct CDialogItem {
    UINT id;
    const char* kind; // "combo", "button", "static", "link", "picture", "slider", "list", "edit", "group"
    int x, y, cx, cy;
    const char* text;
};
struct CDialogTemplate {
    const char* caption;
    int cx, cy;
    std::vector<CDialogItem> items;
};
const CDialogTemplate& AdapterBarTemplate(); // dialog 103
