#pragma once
// Resource and control ids of the launcher.
#include "framework/Types.h"

enum : UINT {
    IDM_ABOUTBOX = 0x0010,  // command of the about entry in the window menu
    IDD_ABOUTBOX = 100,
    IDS_ABOUTBOX = 101,
    IDD_SETUP_DIALOG = 102,
    IDR_MAINFRAME = 128,    // the application icon
    IDB_SETUP = 129,        // the picture on the left of the dialog
    IDR_WAVE_HOVER = 133,   // the buttons' hover sound
    IDC_PRODUCT_SETUP = 1000,
    IDC_LIBRARY_SETUP = 1001,
    IDC_HOMEPAGE = 1002,
    IDC_MAIL = 1003,
};

// Commands of the window menu that the dialog handles itself.
enum : UINT { SC_CLOSE = 0xF060 };
