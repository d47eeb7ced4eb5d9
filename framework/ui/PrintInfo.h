#pragma once
// CPrintInfo: what one print or preview job knows: the printer, its kind, its page range and the page being
// printed. The view's printing operations read and set it.
#include "framework/Types.h"

class QPrinter;

struct CPrintInfo {
    explicit CPrintInfo(QPrinter* printer) : m_pPD(printer) {}

    void SetMinPage(UINT page) { m_nMinPage = page; }
    void SetMaxPage(UINT page) { m_nMaxPage = page; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }

    QPrinter* m_pPD;           // the device printed on, also during a preview
    bool m_bPreview = false;   // pages go to the preview window
    bool m_bDirect = false;    // no print dialog (the command line's print switches)
    UINT m_nCurPage = 1;       // the page being printed, from 1

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
};
