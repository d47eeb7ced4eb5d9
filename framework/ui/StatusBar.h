#pragma once
// CStatusBar: a status bar of panes. Pane 0 is the stretchy message pane (idle text, menu prompts);
// the others have fixed widths set with SetPaneInfo.
#include "framework/String.h"
#include "framework/Types.h"

#include <QStatusBar>

#include <vector>

class QLabel;

class CStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent = nullptr);

    // One pane per indicator id (ID_SEPARATOR for a blank pane).
    bool SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    bool SetPaneText(int index, const CString& text, bool update = true);
    CString GetPaneText(int index) const;
    void ShowPane(int index, bool show);
    bool IsPaneShown(int index) const;
    // The message pane's text when no prompt is showing.
    void SetIdleText(const CString& text);

private:
    std::vector<QLabel*> m_panes;
};
