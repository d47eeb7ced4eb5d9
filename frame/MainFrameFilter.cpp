// CMainFrame: the display filter bar and the find bar, each a band of its own under the adapter bar.
#include "frame/MainFrame.h"

#include "filter/ui/DisplayFilterBar.h"
#include "filter/ui/FindPacketBar.h"
#include "res/analyser/Resources.h"
#include "res/analyser/resource.h"

#include <QPushButton>
#include <QToolBar>

namespace {
// Gives a widget a row of its own in the top toolbar area, fixed in place, with content handed
// over to the new toolbar, which becomes its parent.
QToolBar* NewBand(QMainWindow* frame, const QString& title, const QString& name, QWidget* content)
{
    // The break has to come before the band is added: it ends the current row, so the next toolbar
    // added starts a new one.
    frame->addToolBarBreak(Qt::TopToolBarArea);
    auto* band = new QToolBar(title, frame);
    // QMainWindow saves and restores toolbar layout by object name, so each band needs a unique
    // and stable one.
    band->setObjectName(name);
    band->setMovable(false);
    band->setFloatable(false);
    band->addWidget(content);
    frame->addToolBar(Qt::TopToolBarArea, band);
    return band;
}
}

// The bars only emit signals; each is turned into a command ID here and goes through SendCommand.
bool CMainFrame::CreateFilterBars()
{
    m_pDisplayFilterBar = new CDisplayFilterBar(this);
    m_wndFilterBand = NewBand(this, QStringLiteral("Display Filter"), QStringLiteral("displayFilterBand"),
                              m_pDisplayFilterBar);
    connect(m_pDisplayFilterBar, &CDisplayFilterBar::applyRequested, this, [this] { SendCommand(ID_DISPLAY_FILTER_APPLY); });
    connect(m_pDisplayFilterBar, &CDisplayFilterBar::clearRequested, this, [this] { SendCommand(ID_DISPLAY_FILTER_CLEAR); });
    // An invalid expression says what is wrong in the message pane until it is mended.
    connect(m_pDisplayFilterBar, &CDisplayFilterBar::errorChanged, this, [this](const QString& message) {
        // An empty message means the error is gone, so the idle text returns.
        SetMessageText(message.isEmpty() ? CString(kIdleMessage) : CString(message.toLocal8Bit().toStdString()));
    });

    m_pFindBar = new CFindPacketBar(this);
    m_wndFindBand = NewBand(this, QStringLiteral("Find Packet"), QStringLiteral("findBand"), m_pFindBar);
    m_wndFindBand->hide();
    connect(m_pFindBar, &CFindPacketBar::findRequested, this,
            [this](bool forward) { SendCommand(forward ? ID_EDIT_FIND_NEXT : ID_EDIT_FIND_PREVIOUS); });
    // Hides the whole band, not just the bar inside it, so that no empty row stays behind.
    connect(m_pFindBar->GetCloseButton(), &QPushButton::clicked, m_wndFindBand, &QWidget::hide);
    return true;
}
