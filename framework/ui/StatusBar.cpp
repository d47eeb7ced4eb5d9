/*
 * Keeps one label per pane in m_panes, whose order is the pane index the other methods take.
 * SetIndicators must run first: until it does there are no panes, so setters change nothing and
 * GetPaneText returns an empty string.
 */
#include "framework/ui/StatusBar.h"

#include <QLabel>

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

bool CStatusBar::SetIndicators(const UINT* ids, int count)
{
    (void)ids;
    // Deleting a label also takes it out of the bar, so a repeated call starts afresh and old
    // texts, widths and visibility are lost.
    for (QLabel* pane : m_panes)
        delete pane;
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        auto* pane = new QLabel(this);
        pane->setTextInteractionFlags(Qt::NoTextInteraction);
        if (i == 0) {
            pane->setIndent(3);
            addWidget(pane, 1);
        } else {
            pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            pane->setIndent(3);
            // Permanent widgets stay visible while a temporary showMessage text covers pane 0.
            addPermanentWidget(pane);
        }
        m_panes.push_back(pane);
    }
    return true;
}

void CStatusBar::SetPaneInfo(int index, UINT, UINT, int width)
{
    // Index 0 is refused because a fixed width would stop the message pane stretching.
    if (index > 0 && index < GetCount())
        m_panes[static_cast<std::size_t>(index)]->setFixedWidth(width);
}

bool CStatusBar::SetPaneText(int index, const CString& text, bool update)
{
    if (index < 0 || index >= GetCount())
        return false;
    QLabel* pane = m_panes[static_cast<std::size_t>(index)];
    pane->setText(QString::fromLocal8Bit(text.GetString()));
    if (update)
        pane->update();
    return true;
}

CString CStatusBar::GetPaneText(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return CString(m_panes[static_cast<std::size_t>(index)]->text().toLocal8Bit().toStdString());
}

void CStatusBar::SetIdleText(const CString& text)
{
    SetPaneText(0, text);
}

void CStatusBar::ShowPane(int index, bool show)
{
    if (index > 0 && index < GetCount())
        m_panes[static_cast<std::size_t>(index)]->setVisible(show);
}

bool CStatusBar::IsPaneShown(int index) const
{
    // isHidden reads the pane's own state, so a pane can count as shown while its window is not.
    return index >= 0 && index < GetCount() && !m_panes[static_cast<std::size_t>(index)]->isHidden();
}
