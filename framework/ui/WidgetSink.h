#pragma once
// The message sink of a window program: real message boxes, file dialogs and the wait cursor.
#include "framework/MessageBox.h"

class QWidget;

class CWidgetSink : public CMessageSink {
public:
    // Boxes and dialogs are modal over the active dialog or window, else over `owner` (the main window).
    void SetOwner(QWidget* owner) { m_owner = owner; }
    QWidget* GetDialogParent() const;

    int MessageBox(const CString& text, UINT type) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    CString PromptFileName(bool open, const CString& filter, const CString& defaultExt,
                           const CString& initialPath, int* selectedFilter = nullptr) override;
    bool PromptColor(DWORD initial, DWORD& chosen) override;

private:
    QWidget* m_owner = nullptr;
};
