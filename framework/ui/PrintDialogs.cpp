/*
 * Runs the print, set-up and preview dialogs modally and reports each outcome as a bool, while the
 * chosen settings stay in the caller's QPrinter. Callers reach the dialogs through
 * GetPrintDialogs, which hands out the installed object or, when none is installed, the built-in
 * one. That choice is one plain global pointer without locking.
 */
#include "framework/ui/PrintDialogs.h"

#include "framework/ui/PrintPreview.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {
CPrintDialogs g_realDialogs;
CPrintDialogs* g_dialogs = nullptr;
}

bool CPrintDialogs::PrintDialog(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    return dialog.exec() == QDialog::Accepted;
}

bool CPrintDialogs::PrintSetupDialog(QPrinter& printer, QWidget* parent)
{
    // The print dialog without the page range chooses the printer, and its properties the paper and
    // orientation; accepting it only keeps the choices, so its button says so.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    // A dialog without such a button box or OK button simply keeps its own label.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    return dialog.exec() == QDialog::Accepted;
}

bool CPrintDialogs::PrintPreview(CPreviewPages& pages, QWidget* parent)
{
    CPrintPreviewDlg dialog(pages, parent);
    dialog.exec();
    // The answer comes from the dialog's own flag, not from the result of exec.
    return dialog.IsPrintChosen();
}

CPrintDialogs* SetPrintDialogs(CPrintDialogs* dialogs)
{
    // The previous pointer may be null; passing it back restores the built-in dialogs. Nothing is
    // deleted here, so the installed object stays the caller's and must outlive its installation.
    CPrintDialogs* previous = g_dialogs;
    g_dialogs = dialogs;
    return previous;
}

CPrintDialogs* GetPrintDialogs()
{
    return g_dialogs ? g_dialogs : &g_realDialogs;
}
