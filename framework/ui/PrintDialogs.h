#pragma once
// CPrintDialogs: the seam through which printing asks the user: the print dialog, the printer set-up and
// the preview window. The default shows the real dialogs; tests install one that answers at once.
class CPreviewPages;
class QPrinter;
class QWidget;

class CPrintDialogs {
public:
    virtual ~CPrintDialogs() = default;
    // The print dialog over `printer`; false when the user cancelled. The choices stay in the printer.
    virtual bool PrintDialog(QPrinter& printer, QWidget* parent);
    // Printer and page set-up; false when cancelled. The choices reach the next job.
    virtual bool PrintSetupDialog(QPrinter& printer, QWidget* parent);
    // The preview window over a job's pages, which it draws as it shows them; true when the user chose
    // Print there (the window is closed then, and the caller prints).
    virtual bool PrintPreview(CPreviewPages& pages, QWidget* parent);
};

// Installs the dialogs (null restores the real ones) and returns the previous ones. User-interface thread only.
CPrintDialogs* SetPrintDialogs(CPrintDialogs* dialogs);
CPrintDialogs* GetPrintDialogs();
