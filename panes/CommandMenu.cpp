/*
 * Turns command ids into menu items whose enabled state is asked once, as each is added, and greys
 * a submenu from its finished items.
 */
#include "panes/CommandMenu.h"

#include <QMenu>

QAction* AddCommandItem(QMenu* menu, const QString& text, UINT id, const CCommandRouting& routing, bool enabled)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    action->setEnabled(enabled && routing.isEnabled && routing.isEnabled(id));
    // The command is routed when the item is clicked, after the menu has closed.
    QObject::connect(action, &QAction::triggered, menu, [send = routing.send, id] {
        if (send)
            send(id);
    });
    return action;
}

void EnableSubmenuByItems(QMenu* submenu)
{
    // An empty submenu is greyed as well.
    bool any = false;
    for (const QAction* action : submenu->actions())
        any = any || (action->isEnabled() && !action->isSeparator());
    submenu->menuAction()->setEnabled(any);
}

void ExecContextMenu(QMenu* menu, const QPoint& globalPos)
{
    // The menu must come from new, and callers must not use it afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(globalPos);
}
