#pragma once
// CKitMenu: our small menu kit for the drop-down menus of the image buttons. A kit menu is loaded from a menu
// resource (or built item by item), hands out its submenus, keeps check marks and enabled states by command,
// and is tracked as a popup that returns the chosen command. While tracked it is a QMenu drawn by the kit:
// it measures and draws its own items and finds the item of a mnemonic key itself.
//
// Drawing style (global to the process): 0 leaves the menus to the application style; 1 is the kit's flat,
// modern drawing (an icon gutter, a tinted and framed selection, thin separators).
#include "framework/String.h"
#include "framework/ui/Gdi.h"
#include "framework/ui/Resource.h"

#include <QPixmap>
#include <QPoint>

#include <memory>
#include <vector>

class QMenu;
class QPainter;
class QStyle;
class QStyleOptionMenuItem;
class QWidget;

// TrackPopupMenu flags.
enum : UINT {
    TPM_LEFTALIGN = 0x0000,
    TPM_RIGHTBUTTON = 0x0002,
    TPM_NONOTIFY = 0x0080,
    TPM_RETURNCMD = 0x0100,
};

class CKitMenu {
public:
    enum DrawMode : UINT { DrawOriginal = 0, DrawFlat = 1 };

    CKitMenu();
    ~CKitMenu();
    CKitMenu(const CKitMenu&) = delete;
    CKitMenu& operator=(const CKitMenu&) = delete;

    // Sets the drawing style for the modern and the classic system look. There is one look here, the modern
    // one, so the first value is the one used.
    static void SetMenuDrawMode(UINT modernMode, UINT classicMode);
    static UINT GetMenuDrawMode();
    // Colour that stands for transparency in toolbar pictures, and the size of one picture.
    static void SetBitmapBackground(COLORREF colour);
    static void SetIconSize(int width, int height);

    // Loads menu resource `id`; false (and no menu) when it is not there.
    bool LoadMenu(UINT id);
    bool LoadMenu(const CMenuTemplate& menu);
    // Gives the items whose commands the toolbar holds the toolbar's pictures; false when the toolbar or its
    // picture strip is not there.
    bool LoadToolbar(UINT toolbarId);
    bool DestroyMenu();
    // Whether the menu exists (loaded or created).
    bool IsMenu() const { return m_bCreated; }

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    UINT GetMenuItemID(int position) const;
    CString GetMenuString(int position) const;
    // Submenu at `position`, or null.
    CKitMenu* GetSubMenu(int position) const;
    // By command (searching submenus too) or by position; return the previous state, or 0xFFFFFFFF when
    // there is no such item.
    UINT CheckMenuItem(UINT item, UINT flags);
    UINT EnableMenuItem(UINT item, UINT flags);
    UINT GetMenuState(UINT item, UINT flags) const;

    // Shows the menu at `pos` (screen coordinates) and runs it until it closes. With TPM_RETURNCMD returns
    // the chosen command, 0 when dismissed; otherwise posts the command to `owner` as WM_COMMAND.
    UINT TrackPopupMenu(UINT flags, QPoint pos, QWidget* owner);
    // Builds the QMenu that TrackPopupMenu shows; the caller owns it.
    QMenu* CreatePopup(QWidget* parent) const;
    // Whether `menu` is one of the kit's popups.
    static bool IsKitPopup(const QMenu* menu);

    // Size and drawing of one item in the flat style.
    static QSize MeasureItem(const QStyleOptionMenuItem& item);
    static void DrawItem(QPainter& painter, const QStyleOptionMenuItem& item);
    // The first item after `after` (wrapping round) whose mnemonic is `key`, or -1; `count` gets how many
    // items have that mnemonic.
    int FindKeyboardShortcut(QChar key, int after, int* count = nullptr) const;

private:
    struct Item {
        CString text;
        UINT id = 0;
        UINT flags = MF_STRING;
        std::unique_ptr<CKitMenu> submenu;
        QPixmap image;
    };
    Item* FindItem(UINT item, UINT flags);
    const Item* FindItem(UINT item, UINT flags) const;
    void AddTemplate(const CMenuTemplate& items);
    void SetImage(UINT id, const QPixmap& image);

    std::vector<Item> m_items;
    bool m_bCreated = false;
};
