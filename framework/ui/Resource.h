#pragma once
// Program resources by number. Pictures, cursors and sounds are Qt resources under an alias made of their
// kind and number (":/icon/148", ":/cursor/137", ":/wave/133"), listed in each program's .qrc file; menus
// are C++ tables that the program registers at start-up.
#include "framework/String.h"
#include "framework/Types.h"

#include <QCursor>
#include <QPixmap>
#include <QString>

#include <vector>

enum class ResourceKind { Icon, Cursor, Bitmap, Wave };

// ":/icon/148" and the like.
QString ResourcePath(ResourceKind kind, UINT id);

// An icon resource at the given square size (or its own size when size is 0); null when missing.
QPixmap LoadIconResource(UINT id, int size = 0);
// A cursor resource; its hot spot is read from the picture's "HotX"/"HotY" texts (default the top left).
// False when missing.
bool LoadCursorResource(UINT id, QCursor& cursor);

// Menu item flags as menu templates and menu calls use them.
enum : UINT {
    MF_STRING = 0x0000,
    MF_UNCHECKED = 0x0000,
    MF_BYCOMMAND = 0x0000,
    MF_GRAYED = 0x0001,
    MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008,
    MF_POPUP = 0x0010,
    MF_BYPOSITION = 0x0400,
    MF_SEPARATOR = 0x0800,
};

// One item of a menu template: a command (text and id), a separator, or a popup with items of its own.
struct CMenuTemplateItem {
    CMenuTemplateItem(CString itemText, UINT itemId = 0, UINT itemFlags = MF_STRING,
                      std::vector<CMenuTemplateItem> popupItems = {})
        : text(std::move(itemText)), id(itemId), flags(itemFlags), items(std::move(popupItems))
    {
    }

    CString text;
    UINT id = 0;
    UINT flags = MF_STRING;
    std::vector<CMenuTemplateItem> items;
};
using CMenuTemplate = std::vector<CMenuTemplateItem>;

// Registers menu `id` (replacing an earlier one of that number) and finds it; null when unknown.
void RegisterMenuResource(UINT id, CMenuTemplate menu);
const CMenuTemplate* FindMenuResource(UINT id);

// A toolbar resource: the commands of its buttons in order (0 for a separator); its pictures are the bitmap
// resource of the same number, one picture per command side by side.
void RegisterToolbarResource(UINT id, std::vector<UINT> commands);
const std::vector<UINT>* FindToolbarResource(UINT id);
