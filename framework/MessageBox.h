#pragma once
// The seam through which the widget-free code talks to the user: message boxes and the wait cursor.
// The window layer installs a sink that shows real boxes; tests install a recorder that answers them;
// without a sink, messages go to stderr and every question gets its default answer.
#include "framework/String.h"
#include "framework/Types.h"

enum : UINT {
    MB_OK = 0x00, MB_OKCANCEL = 0x01, MB_YESNOCANCEL = 0x03, MB_YESNO = 0x04,
    MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONINFORMATION = 0x40,
    MB_TYPEMASK = 0x0F, MB_ICONMASK = 0xF0,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class CMessageSink {
public:
    virtual ~CMessageSink() = default;
    // Shows `text` with the application title as caption; returns the button chosen (IDOK, IDYES, ...).
    virtual int MessageBox(const CString& text, UINT type) = 0;
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // Asks for a file to open or a name to save under; an empty text means the user cancelled.
    // `filter` is a dialog filter such as "Pacter Files (*.cap)", or several joined by ";;"; `defaultExt` is
    // such as ".cap". `selectedFilter`, when given, is the filter shown first, and on return the one chosen
    // (-1 when the user chose none of them).
    virtual CString PromptFileName(bool open, const CString& filter, const CString& defaultExt,
                                   const CString& initialPath, int* selectedFilter = nullptr)
    {
        (void)open, (void)filter, (void)defaultExt, (void)initialPath, (void)selectedFilter;
        return {};
    }
    // Asks for a colour (0x00BBGGRR), the dialog opening on `initial`; false when the user cancelled,
    // and then `chosen` is left alone.
    virtual bool PromptColor(DWORD initial, DWORD& chosen)
    {
        (void)initial, (void)chosen;
        return false;
    }
};

// Installs the sink (null restores the default) and returns the previous one. User-interface thread only.
CMessageSink* SetMessageSink(CMessageSink* sink);
CMessageSink* GetMessageSink();

int AfxMessageBox(const CString& text, UINT type = MB_OK);
void AfxBeginWaitCursor();
void AfxEndWaitCursor();

// The application title: the caption of every message box and the profile's application name.
void AfxSetAppName(const CString& name);
const CString& AfxGetAppName();
