#pragma once
// The launcher's texts and dialog templates (in dialog units), and the build's settings: link targets and
// installer names.
#include "framework/String.h"
#include "framework/Types.h"

#include <vector>

// One control of a launcher dialog template, in dialog units.
struct CLauncherDlgItem {
    enum Kind { Picture, GroupBox, Button, DefButton, Static, Icon };
    UINT id; // 0 for controls the code never addresses
    Kind kind;
    int x, y, cx, cy;
    const char* text;
    UINT resource = 0; // the picture or icon a Picture or Icon control shows
};
struct CLauncherDlgTemplate {
    const char* caption;
    int cx, cy;
    std::vector<CLauncherDlgItem> items;
};

// Dialog 102 and dialog 100.
const CLauncherDlgTemplate& SetupDialogTemplate();
const CLauncherDlgTemplate& AboutDialogTemplate();
// The item of `id` in `tpl`, or null.
const CLauncherDlgItem* FindDlgItem(const CLauncherDlgTemplate& tpl, UINT id);

// A string of the launcher's string table; false (and `text` empty) when there is none.
bool LoadLauncherString(UINT id, CString& text);

// Settings of the build.
extern const char* const kWebLink;          // the maker's web site
extern const char* const kMailLink;         // "mailto:" and the maker's information address
extern const char* const kProductInstaller; // file name beside the launcher
extern const char* const kLibraryInstaller; // file name beside the launcher

// The version block.
struct CLauncherVersion {
    const char* fileVersion;
    const char* productVersion;
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
};
const CLauncherVersion& LauncherVersion();
