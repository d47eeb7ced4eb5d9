/*
 * Holds the launcher's fixed data: link targets and installer names taken from macros, two dialog
 * layouts, a string table and the version texts. Each table is a static inside its function, built
 * on the first call, so the references handed out stay valid until the program ends. Callers find
 * a control or a text by its id.
 */
#include "res/launcher/Resources.h"

#include "framework/MessageBox.h"
#include "res/launcher/resource.h"

#include <map>

// The build passes these; the defaults keep a stray compile of this file working.
#ifndef PACTERRA_LAUNCHER_WEB_LINK
#define PACTERRA_LAUNCHER_WEB_LINK "https://www.pacterra.example/"
#endif
#ifndef PACTERRA_LAUNCHER_MAIL_LINK
#define PACTERRA_LAUNCHER_MAIL_LINK "mailto:info@pacterra.example"
#endif
#ifndef PACTERRA_PRODUCT_INSTALLER
#define PACTERRA_PRODUCT_INSTALLER "install-pacterra"
#endif
#ifndef PACTERRA_LIBRARY_INSTALLER
#define PACTERRA_LIBRARY_INSTALLER "install-libpcap"
#endif

const char* const kWebLink = PACTERRA_LAUNCHER_WEB_LINK;
const char* const kMailLink = PACTERRA_LAUNCHER_MAIL_LINK;
const char* const kProductInstaller = PACTERRA_PRODUCT_INSTALLER;
const char* const kLibraryInstaller = PACTERRA_LIBRARY_INSTALLER;

// The group box follows from the dialog size: 7 + 242 + 7 = 256 across and 7 + 189 + 7 = 203 down,
// so the two must change together.
const CLauncherDlgTemplate& SetupDialogTemplate()
{
    // The two buttons and the two links share their left edges (the buttons at 145, the links at 151), so
    // that their columns line up, and the group box keeps a margin of 7 on every side.
    static const CLauncherDlgTemplate tpl{
        "Setup",
        256,
        203,
        {
            {0, CLauncherDlgItem::Picture, 13, 18, 109, 171, "", IDB_SETUP},
            {0, CLauncherDlgItem::GroupBox, 7, 7, 242, 189, ""},
            {IDC_PRODUCT_SETUP, CLauncherDlgItem::Button, 145, 22, 72, 44, "Pacterra\nSetup"},
            {IDC_LIBRARY_SETUP, CLauncherDlgItem::Button, 145, 76, 72, 44, "libpcap\nSetup"},
            {IDC_HOMEPAGE, CLauncherDlgItem::Static, 151, 140, 67, 8, "Pacterra Home Page"},
            {IDC_MAIL, CLauncherDlgItem::Static, 151, 156, 67, 8, "Pacterra Mail"},
        },
    };
    return tpl;
}

const CLauncherDlgTemplate& AboutDialogTemplate()
{
    static const CLauncherDlgTemplate tpl{
        "About Setup",
        235,
        55,
        {
            {0, CLauncherDlgItem::Icon, 11, 17, 0, 0, "", IDR_MAINFRAME},
            {0, CLauncherDlgItem::Static, 40, 10, 119, 8, "Setup Version 1.0"},
            {0, CLauncherDlgItem::Static, 40, 25, 119, 8, "Copyright (C) 2026"},
            {IDOK, CLauncherDlgItem::DefButton, 178, 7, 50, 14, "OK"},
        },
    };
    return tpl;
}

// Returns the first match, as a pointer into tpl.items that lasts only while that vector is
// unchanged. Several items share id 0, so asking for 0 finds just the first of them.
const CLauncherDlgItem* FindDlgItem(const CLauncherDlgTemplate& tpl, UINT id)
{
    for (const CLauncherDlgItem& item : tpl.items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

bool LoadLauncherString(UINT id, CString& text)
{
    static const std::map<UINT, const char*> strings{
        {IDS_ABOUTBOX, "&About Setup..."},
    };
    const auto it = strings.find(id);
    // A miss overwrites text too, so no earlier content survives.
    text = it == strings.end() ? CString() : CString(it->second);
    return it != strings.end();
}

const CLauncherVersion& LauncherVersion()
{
    // Filled by position: the strings must follow the field order of CLauncherVersion, since a
    // swap would still compile.
    static const CLauncherVersion version{
        "1.0.0.1", "1.0.0.1", "Setup Application", "Setup", "setup", "Setup Application",
    };
    return version;
}
