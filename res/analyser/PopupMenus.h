#pragma once
// The drop-down menus of the adapter bar's two image buttons: menu 145 ("FILTER", the protocol switches)
// and menu 160 ("PORT", the port switches). Each holds one popup, which the button tracks.
#include "framework/ui/Resource.h"

CMenuTemplate FilterPopupMenu(); // menu 145
CMenuTemplate PortPopupMenu();   // menu 160
// Registers both menus under their numbers, so that the kit menus can load them.
void RegisterPopupMenus();
