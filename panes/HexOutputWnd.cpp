#include "panes/HexOutputWnd.h"

#include "framework/ui/WindowStyles.h"

#include <QResizeEvent>

CHexOutputWnd::CHexOutputWnd(QWidget* parent) : QWidget(parent)
{
    // The control covers the whole client area: nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_wndHex.Create(QRect(), this, kHexCtrlId, WS_CHILD | WS_VISIBLE | CHexCtrl::HCS_SCROLLMARGIN);
}

void CHexOutputWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_wndHex.setGeometry(0, 0, event->size().width(), event->size().height());
}
