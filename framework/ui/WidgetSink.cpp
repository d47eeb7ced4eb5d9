#include "framework/ui/WidgetSink.h"

#include "framework/FileName.h"
#include "framework/ui/Gdi.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
QString qstr(const CString& s)
{
    return QString::fromLocal8Bit(s.GetString());
}
}

int CWidgetSink::MessageBox(const CString& text, UINT type)
{
    QMessageBox box(m_owner);
    box.setWindowTitle(qstr(AfxGetAppName()));
    box.setText(FileNameText(text)); // a file name in the text may be Latin-1
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    case MB_ICONEXCLAMATION:
    default: box.setIcon(QMessageBox::Warning); break;
    }
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    switch (answer) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
    }
}

void CWidgetSink::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CWidgetSink::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

CString CWidgetSink::PromptFileName(bool open, const CString& filter, const CString& defaultExt,
                                    const CString& initialPath)
{
    QFileDialog dialog(m_owner);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters({qstr(filter), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(qstr(defaultExt).remove(0, defaultExt.Left(1) == "." ? 1 : 0));
    dialog.setWindowTitle(open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    if (!initialPath.IsEmpty())
        dialog.selectFile(qstr(initialPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return CString(dialog.selectedFiles().first().toLocal8Bit().toStdString());
}

bool CWidgetSink::PromptColor(DWORD initial, DWORD& chosen)
{
    // Over the dialog that asks (the settings sheet), else over the main window.
    QWidget* parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_owner;
    QColorDialog dialog(ToQColor(initial), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = FromQColor(dialog.selectedColor());
    return true;
}
