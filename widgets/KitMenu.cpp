/*
 * Keeps a menu as a tree of plain items and turns it into Qt widgets when it has to be shown.
 * Loading fills the tree, toolbar pictures and state changes edit it in place, and CreatePopup
 * copies it into a fresh QMenu per level. In the flat mode that QMenu gets a shared proxy style,
 * which hands measuring and drawing back to the static MeasureItem and DrawItem. Draw mode, mask
 * colour and icon size are process-wide, so set them before loading toolbars or showing menus. The
 * popup points back at its kit menu, which must outlive it.
 */
#include "widgets/KitMenu.h"

#include "framework/ui/WindowMessage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace {

UINT g_drawMode = CKitMenu::DrawOriginal;
COLORREF g_bitmapBackground = RGB(192, 192, 192);
// Shared by the slicing of toolbar strips, the small-icon metric, the item height and the drawn
// picture, so these agree as long as the size is set before LoadToolbar.
QSize g_iconSize(16, 16);

// Geometry of the flat style.
constexpr int kGutter = 26;        // the icon and check-mark strip on the left
// With the 26-pixel gutter, text begins 34 pixels from the item's left edge; MeasureItem and
// DrawItem must both use these constants or labels get clipped.
constexpr int kTextGap = 8;        // between the gutter and the text
constexpr int kShortcutGap = 28;   // between the text and the shortcut text
constexpr int kRightPad = 20;      // room for a submenu arrow
constexpr int kSeparatorHeight = 7;
constexpr int kMinItemHeight = 22;

// Mixes channel by channel, with amount as the share of the upper colour, and gives an opaque
// result. An amount of 0.18 over a white channel (1.0) with a black one (0.0) gives 0.82. Keep
// amount within 0 to 1, or channels can leave the range QColor accepts.
QColor Blend(const QColor& over, const QColor& under, double amount)
{
    return QColor::fromRgbF(static_cast<float>(over.redF() * amount + under.redF() * (1 - amount)),
                            static_cast<float>(over.greenF() * amount + under.greenF() * (1 - amount)),
                            static_cast<float>(over.blueF() * amount + under.blueF() * (1 - amount)));
}

QColor MenuBackground() { return GetSysQColor(COLOR_WINDOW); }
QColor GutterColour() { return Blend(GetSysQColor(COLOR_BTNFACE), GetSysQColor(COLOR_WINDOW), 0.8); }
QColor SelectionFill() { return Blend(GetSysQColor(COLOR_HIGHLIGHT), GetSysQColor(COLOR_WINDOW), 0.18); }
QColor CheckFill() { return Blend(GetSysQColor(COLOR_HIGHLIGHT), GetSysQColor(COLOR_WINDOW), 0.30); }

// The flat style: the menus' panel, frame and items drawn by the kit, everything else by the application style.
class CKitMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        // Panel width 1 leaves room for the one-pixel frame, and a zero horizontal margin makes
        // items start right inside it, where the panel's own gutter strip starts too.
        switch (metric) {
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin: return 0;
        case PM_MenuVMargin: return 2;
        case PM_SmallIconSize: return g_iconSize.width();
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // The size Qt worked out is ignored for menu items, since it knows nothing of the gutter.
        // If the option is not a menu item option, the cast gives null and the base style answers.
        if (type == CT_MenuItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option))
                return CKitMenu::MeasureItem(*item);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_PanelMenu) {
            const QRect r = option->rect;
            painter->fillRect(r, MenuBackground());
            // The strip starts one pixel in, to line up with the gutters DrawItem paints, so the
            // gutter also runs through the vertical margins above and below the items.
            painter->fillRect(QRect(r.left() + 1, r.top() + 1, kGutter, r.height() - 2), GutterColour());
            Draw3dRect(*painter, r, GetSysQColor(COLOR_BTNSHADOW), GetSysQColor(COLOR_BTNSHADOW));
            return;
        }
        if (element == PE_FrameMenu) {
            Draw3dRect(*painter, option->rect, GetSysQColor(COLOR_BTNSHADOW), GetSysQColor(COLOR_BTNSHADOW));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                CKitMenu::DrawItem(*painter, *item);
                return;
            }
        }
        // Left unpainted so that the panel background and gutter from PE_PanelMenu stay visible
        // there.
        if (element == CE_MenuEmptyArea) {
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// One style object serves all flat popups. QWidget::setStyle does not take ownership, so the
// application is made the parent; when it deletes the style, the QPointer turns null and a later
// call builds a new one.
QStyle* KitStyle()
{
    static QPointer<CKitMenuStyle> style;
    if (!style) {
        style = new CKitMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

// A tracked kit menu: mnemonic keys are matched by the kit.
class CKitPopup : public QMenu {
public:
    CKitPopup(const CKitMenu* kit, QWidget* parent) : QMenu(parent), m_kit(kit) {}

protected:
    // Single printable characters without Ctrl, Alt or Meta are looked up by the kit. Arrows,
    // Return, Escape and the space bar go to QMenu, which navigates, chooses and closes with them.
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString text = event->text();
        const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!plain || text.size() != 1 || !text[0].isPrint() || text[0] == u' ') {
            QMenu::keyPressEvent(event);
            return;
        }
        const QList<QAction*> list = actions();
        int count = 0;
        // List positions can serve as kit positions because CreatePopup adds one action per item,
        // in order. With no active action, indexOf gives -1 and the search starts at the top.
        const int index = m_kit->FindKeyboardShortcut(text[0], static_cast<int>(list.indexOf(activeAction())), &count);
        if (index < 0 || index >= list.size())
            return;
        setActiveAction(list[index]);
        // One item with the key is chosen at once; with several, the key steps from one to the next.
        if (count == 1) {
            // A Return key press makes QMenu act on the action just made active, so a command is
            // triggered and a submenu opened by the same route as from the keyboard.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QMenu::keyPressEvent(&enter);
        }
    }

private:
    // Not owned. A submenu's popup holds the submenu's own kit menu, so its keys are matched
    // against its own items.
    const CKitMenu* m_kit;
};

} // namespace

CKitMenu::CKitMenu() = default;
CKitMenu::~CKitMenu() = default;

void CKitMenu::SetMenuDrawMode(UINT modernMode, UINT /*classicMode*/)
{
    // CreatePopup reads the mode, so a change shows in popups built afterwards and leaves open
    // ones alone.
    g_drawMode = modernMode;
}

UINT CKitMenu::GetMenuDrawMode()
{
    return g_drawMode;
}

void CKitMenu::SetBitmapBackground(COLORREF colour)
{
    g_bitmapBackground = colour;
}

void CKitMenu::SetIconSize(int width, int height)
{
    // A zero or negative size is ignored and the old one kept; zero-width cells would make every
    // toolbar picture empty.
    if (width > 0 && height > 0)
        g_iconSize = QSize(width, height);
}

bool CKitMenu::LoadMenu(UINT id)
{
    const CMenuTemplate* menu = FindMenuResource(id);
    if (!menu) {
        // A failed load also drops the menu held before, so IsMenu does not report a stale one.
        DestroyMenu();
        return false;
    }
    return LoadMenu(*menu);
}

bool CKitMenu::LoadMenu(const CMenuTemplate& menu)
{
    // AddTemplate appends, so the old items must go first. An empty template still counts as a
    // created menu, with no items.
    DestroyMenu();
    AddTemplate(menu);
    m_bCreated = true;
    return true;
}

void CKitMenu::AddTemplate(const CMenuTemplate& items)
{
    for (const CMenuTemplateItem& source : items) {
        Item item;
        item.text = source.text;
        item.id = source.id;
        item.flags = source.flags;
        if (source.flags & MF_POPUP) {
            // Submenus live on the heap, so pointers from GetSubMenu survive growth of the item
            // vector.
            item.submenu = std::make_unique<CKitMenu>();
            item.submenu->AddTemplate(source.items);
            // Marked created at each level because a submenu can be fetched and tracked on its
            // own, and TrackPopupMenu refuses a menu that is not created.
            item.submenu->m_bCreated = true;
        }
        m_items.push_back(std::move(item));
    }
}

// Cuts the strip into icon-sized cells from left to right and passes each to the items with the
// matching command. The menu must be loaded first, since pictures are stored in existing items and
// a reload discards them.
bool CKitMenu::LoadToolbar(UINT toolbarId)
{
    const std::vector<UINT>* commands = FindToolbarResource(toolbarId);
    const QPixmap strip(ResourcePath(ResourceKind::Bitmap, toolbarId));
    if (!commands || strip.isNull())
        return false;
    int picture = 0;
    for (UINT command : *commands) {
        // A zero entry has no cell in the strip, so the picture index stands still. Commands 10,
        // 0, 11 with 16-pixel icons take their cells at x = 0 and x = 16.
        if (command == 0)
            continue;
        const QRect cell(picture++ * g_iconSize.width(), 0, g_iconSize.width(), g_iconSize.height());
        // When the strip is too short the rest is given up, but pictures already assigned stay.
        if (!strip.rect().contains(cell))
            return false;
        QPixmap image = strip.copy(cell);
        // Pixels of exactly the background colour become transparent; near shades stay visible.
        // The mask is fixed here, so changing the colour later does not affect loaded pictures.
        image.setMask(image.createMaskFromColor(ToQColor(g_bitmapBackground), Qt::MaskInColor));
        SetImage(command, image);
    }
    return true;
}

// Reaches all levels and sets the picture on every item with the command, not just the first. An
// entry that opens a submenu gets none itself.
void CKitMenu::SetImage(UINT id, const QPixmap& image)
{
    for (Item& item : m_items) {
        if (item.submenu)
            item.submenu->SetImage(id, image);
        else if (item.id == id && !(item.flags & MF_SEPARATOR))
            item.image = image;
    }
}

bool CKitMenu::DestroyMenu()
{
    const bool had = m_bCreated;
    // Frees the submenus too, so pointers obtained from GetSubMenu are invalid after this.
    m_items.clear();
    m_bCreated = false;
    return had;
}

UINT CKitMenu::GetMenuItemID(int position) const
{
    // The range check comes before the cast to size_t, which would turn -1 into a huge index.
    if (position < 0 || position >= GetMenuItemCount())
        return 0xFFFFFFFF;
    const Item& item = m_items[static_cast<std::size_t>(position)];
    return item.submenu ? 0xFFFFFFFF : item.id;
}

CString CKitMenu::GetMenuString(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return {};
    return m_items[static_cast<std::size_t>(position)].text;
}

CKitMenu* CKitMenu::GetSubMenu(int position) const
{
    if (position < 0 || position >= GetMenuItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(position)].submenu.get();
}

// By position, just this level is looked at. By command, the search goes depth first in item order
// and the first match wins; entries that open a submenu are passed over, so change those by
// position.
const CKitMenu::Item* CKitMenu::FindItem(UINT item, UINT flags) const
{
    if (flags & MF_BYPOSITION) {
        if (item >= m_items.size())
            return nullptr;
        return &m_items[item];
    }
    for (const Item& entry : m_items) {
        if (entry.submenu) {
            if (const Item* found = entry.submenu->FindItem(item, flags))
                return found;
        } else if (entry.id == item && !(entry.flags & MF_SEPARATOR)) {
            return &entry;
        }
    }
    return nullptr;
}

CKitMenu::Item* CKitMenu::FindItem(UINT item, UINT flags)
{
    // as_const picks the const overload; without it this function would call itself for ever.
    // Casting the result back is allowed because this object, which owns the items, is not const
    // here.
    return const_cast<Item*>(std::as_const(*this).FindItem(item, flags));
}

UINT CKitMenu::CheckMenuItem(UINT item, UINT flags)
{
    Item* entry = FindItem(item, flags);
    if (!entry)
        return 0xFFFFFFFF;
    const UINT previous = entry->flags & MF_CHECKED;
    // The same flags choose the lookup and carry the new state, so leaving out MF_CHECKED unchecks
    // the item. Other bits are kept.
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT CKitMenu::EnableMenuItem(UINT item, UINT flags)
{
    Item* entry = FindItem(item, flags);
    if (!entry)
        return 0xFFFFFFFF;
    const UINT previous = entry->flags & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together: passing neither enables the item, whichever of them had
    // been set.
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CKitMenu::GetMenuState(UINT item, UINT flags) const
{
    const Item* entry = FindItem(item, flags);
    return entry ? entry->flags : 0xFFFFFFFF;
}

// Takes a snapshot of the items; later calls to CheckMenuItem or EnableMenuItem do not reach a
// popup already built. Separators get an action as well, which keeps action positions equal to
// item positions.
QMenu* CKitMenu::CreatePopup(QWidget* parent) const
{
    auto* menu = new CKitPopup(this, parent);
    if (g_drawMode == DrawFlat)
        menu->setStyle(KitStyle());
    for (const Item& item : m_items) {
        const QString text = QString::fromLocal8Bit(item.text.GetString());
        QAction* action = nullptr;
        if (item.flags & MF_SEPARATOR) {
            action = menu->addSeparator();
        } else if (item.submenu) {
            // Parented to the outer popup so that it is deleted with it, as QMenu::addMenu takes
            // no ownership.
            QMenu* sub = item.submenu->CreatePopup(menu);
            sub->setTitle(text);
            action = menu->addMenu(sub);
        } else {
            action = menu->addAction(text);
            // TrackPopupMenu reads the command back from here; separators and submenu entries
            // carry no data and so read as 0.
            action->setData(item.id);
            // Checkable just when checked, since setChecked has no effect on an action that is not
            // checkable. Choosing the item toggles the action and not the stored flags, so the
            // caller updates the check mark through CheckMenuItem.
            action->setCheckable(item.flags & MF_CHECKED);
            action->setChecked(item.flags & MF_CHECKED);
        }
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        if (!item.image.isNull())
            action->setIcon(QIcon(item.image));
    }
    return menu;
}

bool CKitMenu::IsKitPopup(const QMenu* menu)
{
    return dynamic_cast<const CKitPopup*>(menu) != nullptr;
}

UINT CKitMenu::TrackPopupMenu(UINT flags, QPoint pos, QWidget* owner)
{
    if (!m_bCreated)
        return 0;
    std::unique_ptr<QMenu> menu(CreatePopup(owner));
    QPointer<QWidget> guard(owner);
    const QAction* chosen = menu->exec(pos);
    // A dismissed menu gives null and so 0, which means that command 0 cannot be told from a
    // dismissal.
    const UINT id = chosen ? chosen->data().toUInt() : 0;
    if (flags & TPM_RETURNCMD)
        return id;
    if (id != 0 && guard)
        PostMessage(guard, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
    return id != 0;
}

// With matches at positions 1 and 4, starting after 1 gives 4, and after 4 nothing follows, so it
// wraps to 1. Separators are skipped, but disabled items count.
int CKitMenu::FindKeyboardShortcut(QChar key, int after, int* count) const
{
    const QChar wanted = key.toLower();
    int first = -1, next = -1, matches = 0;
    for (int i = 0; i < GetMenuItemCount(); ++i) {
        const Item& item = m_items[static_cast<std::size_t>(i)];
        if (item.flags & MF_SEPARATOR)
            continue;
        const QString text = QString::fromLocal8Bit(item.text.GetString());
        // A doubled ampersand is a literal one, so the scan steps over both characters. In "Save
        // && E&xit" it passes the pair at 5 and finds x after the one at 9. The break then stops
        // at the first real mnemonic.
        for (qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size(); at = text.indexOf(u'&', at + 2)) {
            if (text[at + 1] == u'&')
                continue;
            if (text[at + 1].toLower() == wanted) {
                ++matches;
                if (first < 0)
                    first = i;
                if (next < 0 && i > after)
                    next = i;
            }
            break;
        }
    }
    if (count)
        *count = matches;
    return next >= 0 ? next : first;
}

// The text is the label, a tab and the shortcut. A 40-pixel label needs 26 + 8 + 40 + 20 = 94
// pixels; a 30-pixel shortcut adds 28 + 30 and makes it 152.
QSize CKitMenu::MeasureItem(const QStyleOptionMenuItem& item)
{
    if (item.menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(kGutter + kTextGap + kRightPad, kSeparatorHeight);
    const QFontMetrics& metrics = item.fontMetrics;
    const QString label = item.text.section(u'\t', 0, 0);
    const QString shortcut = item.text.section(u'\t', 1);
    int width = kGutter + kTextGap + metrics.horizontalAdvance(QString(label).remove(u'&')) + kRightPad;
    if (!shortcut.isEmpty())
        width += kShortcutGap + metrics.horizontalAdvance(shortcut);
    // The tallest need wins: a 15-pixel font and 16-pixel icons give max(23, 22, 22) = 23.
    const int height = std::max({metrics.height() + 8, kMinItemHeight, g_iconSize.height() + 6});
    return QSize(width, height);
}

void CKitMenu::DrawItem(QPainter& painter, const QStyleOptionMenuItem& item)
{
    const QRect r = item.rect;
    const bool enabled = item.state & QStyle::State_Enabled;
    const bool selected = item.state & QStyle::State_Selected;
    painter.save();
    painter.fillRect(r, MenuBackground());
    const QRect gutter(r.left(), r.top(), kGutter, r.height());
    painter.fillRect(gutter, GutterColour());

    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        const int y = r.top() + r.height() / 2;
        // The line stops short of the right edge: in an item 200 pixels wide it starts at 33, is
        // 163 long and ends at 195.
        painter.fillRect(QRect(gutter.right() + kTextGap, y, r.right() - gutter.right() - kTextGap - 3, 1),
                         GetSysQColor(COLOR_3DLIGHT).darker(115));
        painter.restore();
        return;
    }

    if (selected) {
        // The inset leaves a gap at the sides and one pixel below, so the band does not touch its
        // neighbours. A disabled item gets the frame without the fill, which still shows where the
        // keyboard is.
        const QRect band = r.adjusted(2, 0, -2, -1);
        if (enabled)
            painter.fillRect(band, SelectionFill());
        Draw3dRect(painter, band, GetSysQColor(COLOR_HIGHLIGHT), GetSysQColor(COLOR_HIGHLIGHT));
    }

    // Gutter: the item's picture, framed when checked, or a check mark in a small tinted box.
    const QRect box(gutter.left() + (kGutter - 20) / 2, r.top() + (r.height() - 20) / 2, 20, 20);
    if (item.checked) {
        painter.fillRect(box.adjusted(1, 1, -1, -1), CheckFill());
        Draw3dRect(painter, box.adjusted(1, 1, -1, -1), GetSysQColor(COLOR_HIGHLIGHT), GetSysQColor(COLOR_HIGHLIGHT));
    }
    if (!item.icon.isNull()) {
        // An icon may return a smaller pixmap than asked for, so centring uses the size actually
        // received.
        const QPixmap picture = item.icon.pixmap(g_iconSize, 1.0, enabled ? QIcon::Normal : QIcon::Disabled);
        painter.drawPixmap(gutter.left() + (kGutter - picture.width()) / 2, r.top() + (r.height() - picture.height()) / 2,
                           picture);
    } else if (item.checked) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(enabled ? GetSysQColor(COLOR_WINDOWTEXT) : GetSysQColor(COLOR_GRAYTEXT), 1.8);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        // The tick's points are offsets within the 20-pixel box; scale them if the box size
        // changes.
        const QPointF o = box.topLeft();
        QPainterPath tick;
        tick.moveTo(o + QPointF(6, 10.5));
        tick.lineTo(o + QPointF(8.8, 13.3));
        tick.lineTo(o + QPointF(14, 7.2));
        painter.drawPath(tick);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }

    const QColor text = enabled ? GetSysQColor(COLOR_WINDOWTEXT) : GetSysQColor(COLOR_GRAYTEXT);
    painter.setPen(text);
    painter.setFont(item.font);
    // QRect::right() is the last pixel inside, hence the + 1. An item 200 wide gives text from 34
    // to 179 and leaves 20 pixels for the arrow. Label and shortcut share this rectangle from
    // opposite ends.
    const QRect textRect(gutter.right() + 1 + kTextGap, r.top(), r.width() - kGutter - kTextGap - kRightPad, r.height());
    const QString label = item.text.section(u'\t', 0, 0);
    const QString shortcut = item.text.section(u'\t', 1);
    // The mnemonic flag hides the ampersand and underlines the next letter; the shortcut is drawn
    // without it, so an ampersand there shows as itself.
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, label);
    if (!shortcut.isEmpty())
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);

    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(text);
        // The tip lies 8 pixels in and the arrow is 4 wide, so it stays within the right padding.
        const QPointF tip(r.right() - 8, r.top() + r.height() / 2.0);
        const QPointF arrow[3] = {tip + QPointF(-4, -4), tip + QPointF(0, 0), tip + QPointF(-4, 4)};
        painter.drawPolygon(arrow, 3);
    }
    painter.restore();
}
