#include "framework/ui/MiniDockFrameWnd.h"

#include "framework/ui/BarStyles.h"
#include "framework/ui/ControlBar.h"

#include <QCloseEvent>
#include <QResizeEvent>

CMiniDockFrameWnd::CMiniDockFrameWnd(QWidget* frame) : QWidget(frame, Qt::Tool)
{
    setObjectName(QStringLiteral("miniDockFrame"));
}

CMiniDockFrameWnd::~CMiniDockFrameWnd()
{
    // The bar (our child) goes after us: it must not reach back.
    if (m_pBar)
        m_pBar->m_pMiniFrame = nullptr;
}

void CMiniDockFrameWnd::TakeBar(CControlBar* bar)
{
    m_pBar = bar;
    setWindowTitle(bar->windowTitle());
    bar->setParent(this);
    const QSize size = bar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
    resize(size);
    bar->setGeometry(0, 0, size.width(), size.height());
    bar->show();
}

void CMiniDockFrameWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_pBar)
        return;
    // The user sizes the floating bar through its window: the bar keeps that as its floating size.
    m_pBar->CalcDynamicLayout(event->size().width(), LM_HORZ);
    m_pBar->CalcDynamicLayout(event->size().height(), LM_HORZ | LM_LENGTHY);
    m_pBar->setGeometry(rect());
}

void CMiniDockFrameWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (m_pBar)
        m_pBar->hide();
    else
        hide();
}
