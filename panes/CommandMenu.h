#pragma once
// Context menus whose items carry command ids, as the menu bar's do: the item is enabled as the command's
// routing says when the menu is built, and a click routes the command.
#include "framework/Types.h"

#include <functional>

class QAction;
class QMenu;
class QPoint;
class QString;

struct CCommandRouting {
    std::function<bool(UINT)> isEnabled;
    std::function<void(UINT)> send;
};

// Appends an item for command `id`; `enabled` narrows the routing's answer further (false: always greyed).
QAction* AddCommandItem(QMenu* menu, const QString& text, UINT id, const CCommandRouting& routing, bool enabled = true);
// Greys a submenu's own item when none of its items can be clicked.
void EnableSubmenuByItems(QMenu* submenu);
// Runs the menu at `globalPos` until it closes, then lets it go.
void ExecContextMenu(QMenu* menu, const QPoint& globalPos);
