#pragma once
// CViewPrinting: the printing half of a view. It drives a job through the view's four printing operations
// (prepare, begin, one call per page, end) for Print, Print Preview and printing without a dialog, on one
// high-resolution printer that Print Setup also changes, so a choice made there reaches the next job and
// the preview shows exactly the pages that printing produces. The preview draws only the page it shows.
#include "framework/String.h"
#include "framework/ui/PrintInfo.h"

#include <memory>
#include <string>

class QPainter;
class QPrinter;
class QWidget;

class CViewPrinting {
public:
    CViewPrinting();
    virtual ~CViewPrinting();

    // Sets up the job; returns false to end it (a cancelled print dialog). Usually calls DoPreparePrinting.
    virtual bool OnPreparePrinting(CPrintInfo* pInfo) = 0;
    // Measurements go to pDC->device(), the printer; drawing goes to pDC.
    virtual void OnBeginPrinting(QPainter* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(QPainter* pDC, CPrintInfo* pInfo) = 0;
    virtual void OnEndPrinting(QPainter* pDC, CPrintInfo* pInfo);

    // The view's printer, created on first use.
    QPrinter& GetPrinter();

    // The commands: the print dialog then the job; the preview window; the printer set-up; the job on the
    // current printer without a dialog.
    bool OnFilePrint();
    void OnFilePrintPreview();
    bool OnFilePrintSetup();
    bool OnFilePrintDirect();
    // Prints without a dialog on `printerName`: the default printer when it is empty, a PDF file when the
    // name ends in ".pdf". False, with a message, when there is no such printer or the output fails.
    bool PrintTo(const CString& printerName);

    static const char* const kNoPrinter;
    static const char* const kUnknownPrinter;
    static const char* const kPrintFailed;
    // The progress box's text while a page prints: the page and the last page of the job.
    static const char* const kPrintingPage;

protected:
    // Shows the print dialog unless the job is a preview or prints directly; false when cancelled.
    bool DoPreparePrinting(CPrintInfo* pInfo);
    // The window the dialogs are modal over.
    virtual QWidget* GetPrintParent() = 0;

private:
    // Prepares the job and prints its pages on `info.m_pPD`.
    bool RunJob(CPrintInfo& info);
    enum JobResult { Printed, Empty, Cancelled, Failed };
    // The job on a printer that writes a PDF file: the file is replaced only by a complete one; a failed
    // job leaves no partial output and says why.
    bool PrintToFile(CPrintInfo& info);
    static bool IsCompletePdf(const std::string& path);
    // Begin, the pages in the printer's range with a progress box that can cancel them, end. Empty when the
    // range holds no page (no job is started); Failed when the device cannot be painted on.
    JobResult PrintPages(CPrintInfo& info);

    std::unique_ptr<QPrinter> m_pPrinter;
};
