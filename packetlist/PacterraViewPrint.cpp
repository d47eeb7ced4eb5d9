// The packet list view's printing: the commands and the four printing operations, handed to m_printer.
#include "packetlist/PacterraView.h"

#include "app/PacterraDoc.h"
#include "framework/MessageBox.h"
#include "framework/ui/StdIds.h"

void CPacterraView::SetupPrinting()
{
    OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    OnCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    // The printer is the view's, so its set-up is served here rather than by the application.
    OnCommand(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

void CPacterraView::InitPrinting()
{
    m_printer.SetList(this);
    m_printer.SetAppTitle(AfxGetAppName());
    m_printer.SetDocTitle(GetDocument()->GetTitle());
}

bool CPacterraView::OnPreparePrinting(CPrintInfo* pInfo)
{
    m_printer.ResetLayout();
    return DoPreparePrinting(pInfo);
}

void CPacterraView::OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo)
{
    m_printer.BeginPrinting(pDC, pInfo);
}

void CPacterraView::OnPrint(QPainter* pDC, CPrintInfo* pInfo)
{
    m_printer.PrintPage(pDC, pInfo);
}

void CPacterraView::OnEndPrinting(QPainter*, CPrintInfo*)
{
    m_printer.EndPrinting();
}
