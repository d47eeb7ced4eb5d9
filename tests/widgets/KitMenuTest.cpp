/*
 * Follows a CKitMenu from its registered template through item lookup and tracking to the QMenu
 * that is painted. The fixture loads the template into m_menu and runs most checks on its submenu,
 * m_popup. Draw mode, icon size and bitmap background are set on the class, so they affect more
 * than one menu and are set before the menus that need them are built. TrackPopupMenu returns only
 * once the popup has closed, so key presses are scheduled with WhenOpen first.
 */
#include "widgets/KitMenu.h"

#include "WidgetTestUtil.h"

#include <QAction>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr UINT kMenu = 9145;
// Has a strip of pictures, while kToolbar + 1 has none; the toolbar test needs both.
constexpr UINT kToolbar = 9010;

// The tests address these items by position: 2 is checked, 3 is the separator, 4 is greyed and 7
// is the nested submenu. &TCP and &Telnet share the letter T on purpose. Adding or moving an item
// shifts the expected indexes.
CMenuTemplate FilterMenu()
{
    return {{"FILTER", 0, MF_POPUP,
             {{"&ARP", 32775}, {"&ICMP", 32776}, {"&TCP", 32777, MF_CHECKED}, {"", 0, MF_SEPARATOR},
              {"&UDP", 32778, MF_GRAYED}, {"&Others", 32779}, {"&Telnet\tCtrl+T", 32794},
              {"More", 0, MF_POPUP, {{"A&&B", 32800}, {"&Deep", 32801}}}}}};
}

class KitMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegisterMenuResource(kMenu, FilterMenu());
        // The mode belongs to the class, not to one menu, so it is set anew for every test.
        CKitMenu::SetMenuDrawMode(CKitMenu::DrawFlat, CKitMenu::DrawFlat);
        ASSERT_TRUE(m_menu.LoadMenu(kMenu));
        // The loaded menu has a single entry, "FILTER"; its submenu holds the items under test.
        m_popup = m_menu.GetSubMenu(0);
        ASSERT_NE(m_popup, nullptr);
    }

    // Runs `step` on the open popup once TrackPopupMenu shows it.
    void WhenOpen(std::function<void(QMenu*)> step)
    {
        // Runs from the event loop of the open popup. The step has to close the popup, or
        // TrackPopupMenu would not return.
        QTimer::singleShot(0, [step] {
            QMenu* open = nullptr;
            if (QTest::qWaitFor([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, 5000))
                step(open);
        });
    }

    CKitMenu m_menu;
    CKitMenu* m_popup = nullptr;
    QWidget m_owner;
};

TEST_F(KitMenuTest, LoadsTheResourceWithItsStates)
{
    EXPECT_EQ(m_menu.GetMenuItemCount(), 1);
    EXPECT_EQ(m_menu.GetMenuString(0), "FILTER");
    ASSERT_EQ(m_popup->GetMenuItemCount(), 8);
    EXPECT_EQ(m_popup->GetMenuItemID(0), 32775u);
    EXPECT_EQ(m_popup->GetMenuString(6), "&Telnet\tCtrl+T");
    // A submenu has no command of its own, which is reported as 0xFFFFFFFF. CheckMenuItem gives
    // the same value for an item it cannot find.
    EXPECT_EQ(m_popup->GetMenuItemID(7), 0xFFFFFFFFu);
    EXPECT_EQ(m_popup->GetMenuState(32777, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(m_popup->GetMenuState(32778, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    // Check marks by command (submenus included) and by position; the previous state comes back.
    EXPECT_EQ(m_popup->CheckMenuItem(32777, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(m_popup->CheckMenuItem(32801, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(m_popup->GetSubMenu(7)->GetMenuState(1, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(m_popup->CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(m_popup->CheckMenuItem(99999, MF_CHECKED), 0xFFFFFFFFu);
    EXPECT_EQ(m_popup->CheckMenuItem(40, MF_BYPOSITION | MF_CHECKED), 0xFFFFFFFFu);

    CKitMenu missing;
    EXPECT_FALSE(missing.LoadMenu(424242));
    EXPECT_FALSE(missing.IsMenu());
    // No step is scheduled here, so a menu that failed to load must return 0 by itself without
    // opening anything.
    EXPECT_EQ(missing.TrackPopupMenu(TPM_RETURNCMD, QPoint(), &m_owner), 0u);
}

TEST_F(KitMenuTest, FindsTheItemOfAShortcutKey)
{
    // `after` is the position from which the search goes on, and -1 starts at the top. For 't', -1
    // finds 2, 2 finds 6, and 6 wraps round to 2. `count` is the number of items sharing the key.
    const struct { char key; int after; int index; int count; } cases[] = {
        {'a', -1, 0, 1}, {'A', -1, 0, 1}, {'o', -1, 5, 1},
        {'t', -1, 2, 2}, {'t', 2, 6, 2}, {'t', 6, 2, 2},  // several: step from one to the next, wrapping
        {'x', -1, -1, 0}, {'b', -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " after " + std::to_string(c.after));
        // Starts at -1 so that a count of 0 shows the method has written it.
        int count = -1;
        EXPECT_EQ(m_popup->FindKeyboardShortcut(QChar(c.key), c.after, &count), c.index);
        EXPECT_EQ(count, c.count);
    }
    // "&&" is a literal ampersand, not a mnemonic.
    EXPECT_EQ(m_popup->GetSubMenu(7)->FindKeyboardShortcut(QChar('b'), -1), -1);
    EXPECT_EQ(m_popup->GetSubMenu(7)->FindKeyboardShortcut(QChar('d'), -1), 1);
}

TEST_F(KitMenuTest, TrackingReturnsTheChosenCommandOrNothing)
{
    // Only one item has the letter O, so the key chooses it at once without Enter.
    WhenOpen([](QMenu* open) { QTest::keyClick(open, Qt::Key_O); });
    EXPECT_EQ(m_popup->TrackPopupMenu(TPM_RETURNCMD, QPoint(10, 10), &m_owner), 32779u);

    WhenOpen([](QMenu* open) { QTest::keyClick(open, Qt::Key_Escape); });
    EXPECT_EQ(m_popup->TrackPopupMenu(TPM_RETURNCMD, QPoint(10, 10), &m_owner), 0u);

    // A key shared by two items selects them in turn; Enter takes the selected one.
    WhenOpen([](QMenu* open) {
        // The first T selects &TCP and the second moves on to &Telnet, command 32794. Neither
        // closes the popup, hence the Enter.
        QTest::keyClick(open, Qt::Key_T);
        QTest::keyClick(open, Qt::Key_T);
        QTest::keyClick(open, Qt::Key_Return);
    });
    EXPECT_EQ(m_popup->TrackPopupMenu(TPM_RETURNCMD, QPoint(10, 10), &m_owner), 32794u);

    // A greyed item cannot be chosen.
    WhenOpen([](QMenu* open) {
        QTest::keyClick(open, Qt::Key_U);
        // The greyed item leaves the popup open, so Escape has to end the tracking. With `open` as
        // context, the timer is dropped if the popup is destroyed first.
        QTimer::singleShot(0, open, [open] { QTest::keyClick(open, Qt::Key_Escape); });
    });
    EXPECT_EQ(m_popup->TrackPopupMenu(TPM_RETURNCMD, QPoint(10, 10), &m_owner), 0u);
}

TEST_F(KitMenuTest, FlatStyleMeasuresAndDrawsItsItems)
{
    std::unique_ptr<QMenu> menu(m_popup->CreatePopup(&m_owner));
    EXPECT_TRUE(CKitMenu::IsKitPopup(menu.get()));
    // The popup is not shown in this test, so style and size must be applied by hand before item
    // geometry can be measured.
    menu->ensurePolished();
    menu->adjustSize();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 8);
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_FALSE(actions[4]->isEnabled());
    // Each command id travels in its action's data.
    EXPECT_EQ(actions[0]->data().toUInt(), 32775u);
    const QRect item = menu->actionGeometry(actions[0]);
    const QRect separator = menu->actionGeometry(actions[3]);
    EXPECT_GE(item.height(), menu->fontMetrics().height() + 8);
    EXPECT_EQ(separator.height(), 7);
    // The tab splits the text into label and shortcut. The width must hold both, plus the gutter
    // of 26 pixels.
    EXPECT_GE(menu->width(), menu->fontMetrics().horizontalAdvance("Telnet") + menu->fontMetrics().horizontalAdvance("Ctrl+T") + 26);

    menu->setActiveAction(actions[0]);
    const QImage picture = Picture(menu.get());
    // The selected item is tinted and framed in the highlight colour; the checked one shows a mark in the gutter.
    const QRect selected = menu->actionGeometry(actions[0]);
    // More pixels than the item is wide, so a single highlighted line would not be enough.
    EXPECT_GT(CountColour(picture, selected, GetSysQColor(COLOR_HIGHLIGHT)), selected.width());
    const QRect checked = menu->actionGeometry(actions[2]);
    const QRect gutter(checked.left(), checked.top(), 26, checked.height());
    EXPECT_GT(CountColour(picture, gutter, GetSysQColor(COLOR_HIGHLIGHT)), 30);
    // The check mark is drawn dark; a grey value below 90 separates it from the light gutter
    // around it.
    int dark = 0;
    for (int y = gutter.top(); y <= gutter.bottom(); ++y)
        for (int x = gutter.left(); x <= gutter.right(); ++x)
            dark += qGray(picture.pixel(x, y)) < 90;
    EXPECT_GT(dark, 4);
    const QRect plain = menu->actionGeometry(actions[1]);
    // The last row is left out because it borders on the checked item below, which uses the
    // highlight colour.
    EXPECT_EQ(CountColour(picture, plain.adjusted(0, 0, 0, -1), GetSysQColor(COLOR_HIGHLIGHT)), 0);
}

TEST_F(KitMenuTest, ToolbarPicturesGoToTheirCommands)
{
    // The 0 is a gap that uses up no picture, so the first picture goes to 32775 and the second to
    // 32779.
    RegisterToolbarResource(kToolbar, {32775, 0, 32779});
    // Background and size have to be set before LoadToolbar, which cuts up the strip.
    CKitMenu::SetBitmapBackground(RGB(255, 0, 255));
    CKitMenu::SetIconSize(16, 16);
    ASSERT_TRUE(m_menu.LoadToolbar(kToolbar));
    std::unique_ptr<QMenu> menu(m_popup->CreatePopup(&m_owner));
    const QImage arp = menu->actions()[0]->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(arp.pixel(0, 0)), 0);  // the magenta background is transparent
    EXPECT_EQ(QColor(arp.pixel(7, 7)), QColor("#d03030"));
    const QImage others = menu->actions()[5]->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(QColor(others.pixel(8, 8)), QColor("#30a030"));
    // A command that the toolbar does not list gets no icon.
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());

    RegisterToolbarResource(kToolbar + 1, {32775});
    EXPECT_FALSE(m_menu.LoadToolbar(kToolbar + 1));  // no picture strip
    RegisterToolbarResource(kToolbar, {32775, 32776, 32777});
    EXPECT_FALSE(m_menu.LoadToolbar(kToolbar));      // the strip holds two pictures only
}

} // namespace
