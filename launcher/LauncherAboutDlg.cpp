/*
 * Builds the about box from a template table: each item becomes a child widget, placed by
 * converting the template's dialog units to pixels. The pointers kept here serve the getters; the
 * dialog, as parent, deletes the widgets.
 */
#include "launcher/LauncherAboutDlg.h"

#include "framework/ui/Gdi.h"
#include "framework/ui/Resource.h"
#include "res/launcher/Resources.h"

#include <QLabel>
#include <QPushButton>

CLauncherAboutDlg::CLauncherAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const CLauncherDlgTemplate& tpl = AboutDialogTemplate();
    setWindowTitle(QString::fromLatin1(tpl.caption));
    // Dialog units scale with the font, so one converter made from this dialog's font serves both
    // the window size and the items.
    const CDialogUnits du(font());
    setFixedSize(du.X(tpl.cx), du.Y(tpl.cy));
    for (const CLauncherDlgItem& item : tpl.items) {
        const QString text = QString::fromLatin1(item.text);
        switch (item.kind) {
        case CLauncherDlgItem::Icon: {
            // An icon control takes the icon's own size, the system's large icon size.
            m_pIcon = new QLabel(this);
            const QPixmap icon = LoadIconResource(item.resource, 32);
            m_pIcon->setPixmap(icon);
            // Only the position comes from the template; the item's own width and height are not
            // used for an icon.
            m_pIcon->setGeometry(QRect(QPoint(du.X(item.x), du.Y(item.y)), icon.size()));
            break;
        }
        case CLauncherDlgItem::Static: {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setGeometry(du.Rect(item.x, item.y, item.cx, item.cy));
            m_texts.append(label);
            break;
        }
        case CLauncherDlgItem::Button:
        case CLauncherDlgItem::DefButton: {
            m_pOk = new QPushButton(text, this);
            m_pOk->setGeometry(du.Rect(item.x, item.y, item.cx, item.cy));
            m_pOk->setDefault(item.kind == CLauncherDlgItem::DefButton);
            connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
            break;
        }
        default:
            break;
        }
    }
    // Focus is set after the loop, once all items exist, and only if the template had a button.
    if (m_pOk)
        m_pOk->setFocus();
}
