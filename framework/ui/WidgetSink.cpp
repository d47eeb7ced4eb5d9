#include "framework/ui/WidgetSink.h"

#include "framework/FileName.h"
#include "framework/ui/Gdi.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {
QString qstr(const CString& s)
{
    return QString::fromLocal8Bit(s.GetString());
}

// The dialog checks a chosen name through its text, in which a byte that is not UTF-8 is lost: such a file
// would be "not found" to open and replaced without asking on save. Check its bytes instead.
class CFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        const CString bytes = files.size() == 1 ? FileNameFromDialog(files.first()) : CString();
        struct stat st {};
        if (bytes.IsEmpty() || QFileInfo::exists(files.first()) || stat(bytes.GetString(), &st) != 0 ||
            S_ISDIR(st.st_mode)) {
            QFileDialog::accept();
            return;
        }
        if (acceptMode() == AcceptSave && !testOption(DontConfirmOverwrite) &&
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(FileNameText(bytes)).fileName()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        QDialog::accept();
    }
};
}

QWidget* CWidgetSink::GetDialogParent() const
{
    // Over the dialog or window the user works in (a window of its own such as the I/O graph would otherwise
    // drop behind the main window once the box closes), else over the main window.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active->window();
    return m_owner;
}

int CWidgetSink::MessageBox(const CString& text, UINT type)
{
    QMessageBox box(GetDialogParent());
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
                                    const CString& initialPath, int* selectedFilter)
{
    CFileDialog dialog(GetDialogParent());
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters = qstr(filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    const qsizetype ours = filters.size();
    filters << QStringLiteral("All Files (*)");
    dialog.setNameFilters(filters);
    if (selectedFilter && *selectedFilter >= 0 && *selectedFilter < ours)
        dialog.selectNameFilter(filters[*selectedFilter]);
    dialog.setDefaultSuffix(qstr(defaultExt).remove(0, defaultExt.Left(1) == "." ? 1 : 0));
    // A name typed without extension gets the one of the filter shown, not the one the dialog opened with.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(chosen);
        dialog.setDefaultSuffix(match.hasMatch() ? match.captured(1) : QString());
    });
    dialog.setWindowTitle(open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    if (!initialPath.IsEmpty())
        dialog.selectFile(qstr(initialPath));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter) {
        const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
        *selectedFilter = index >= 0 && index < ours ? static_cast<int>(index) : -1;
    }
    return FileNameFromDialog(dialog.selectedFiles().first());
}

bool CWidgetSink::PromptColor(DWORD initial, DWORD& chosen)
{
    QColorDialog dialog(ToQColor(initial), GetDialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen = FromQColor(dialog.selectedColor());
    return true;
}
