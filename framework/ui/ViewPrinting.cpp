#include "framework/ui/ViewPrinting.h"

#include "framework/AtomicFile.h"
#include "framework/MessageBox.h"
#include "framework/ui/PrintDialogs.h"
#include "framework/ui/PrintPreview.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

#include <algorithm>
#include <functional>
#include <memory>

const char* const CViewPrinting::kNoPrinter = "No printer is installed.";
const char* const CViewPrinting::kUnknownPrinter = "Unknown printer: %s";
const char* const CViewPrinting::kPrintFailed = "Printing failed: %s";
const char* const CViewPrinting::kPrintingPage = "Printing page %u of %u";

namespace {
QString fromLocal(const CString& s)
{
    return QString::fromLocal8Bit(s.GetString());
}

CString toLocal(const QString& s)
{
    return CString(s.toLocal8Bit().toStdString());
}

void reportFailure(const QPrinter& printer)
{
    const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    CString text;
    text.Format(CViewPrinting::kPrintFailed, toLocal(target).GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
}

CViewPrinting::CViewPrinting() = default;

CViewPrinting::~CViewPrinting() = default;

void CViewPrinting::OnBeginPrinting(QPainter*, CPrintInfo*) {}

void CViewPrinting::OnEndPrinting(QPainter*, CPrintInfo*) {}

QPrinter& CViewPrinting::GetPrinter()
{
    if (!m_pPrinter)
        m_pPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_pPrinter;
}

bool CViewPrinting::DoPreparePrinting(CPrintInfo* pInfo)
{
    if (pInfo->m_bPreview || pInfo->m_bDirect)
        return true;
    return GetPrintDialogs()->PrintDialog(*pInfo->m_pPD, GetPrintParent());
}

bool CViewPrinting::OnFilePrint()
{
    CPrintInfo info(&GetPrinter());
    return RunJob(info);
}

bool CViewPrinting::OnFilePrintDirect()
{
    CPrintInfo info(&GetPrinter());
    info.m_bDirect = true;
    return RunJob(info);
}

namespace {
// A preview job's pages, drawn by the view's page operation one at a time as the window shows them.
class CViewPreviewPages : public CPreviewPages {
public:
    CViewPreviewPages(CPrintInfo& info, QSize page, std::function<void(QPainter*, CPrintInfo*)> print)
        : m_info(info), m_page(page), m_print(std::move(print))
    {
    }
    int GetPageCount() const override { return static_cast<int>(m_info.GetMaxPage()); }
    QSize GetPageSize() const override { return m_page; }
    void PaintPage(QPainter* painter, int page) override
    {
        m_info.m_nCurPage = static_cast<UINT>(page);
        m_print(painter, &m_info);
    }

private:
    CPrintInfo& m_info;
    QSize m_page;
    std::function<void(QPainter*, CPrintInfo*)> m_print;
};
}

void CViewPrinting::OnFilePrintPreview()
{
    QPrinter& printer = GetPrinter();
    CPrintInfo info(&printer);
    info.m_bPreview = true;
    if (!OnPreparePrinting(&info))
        return;
    // One layout for the whole preview, measured on the printer's page; the window draws only the page it
    // shows, so neither its memory nor its opening time grows with the page count.
    CPrinterMetrics metrics(printer);
    QPainter measure(&metrics);
    OnBeginPrinting(&measure, &info);
    CViewPreviewPages pages(info, QSize(metrics.width(), metrics.height()),
                            [this](QPainter* painter, CPrintInfo* job) { OnPrint(painter, job); });
    const bool print = GetPrintDialogs()->PrintPreview(pages, GetPrintParent());
    OnEndPrinting(&measure, &info);
    measure.end();
    // The preview's Print button: the print dialog, then the job.
    if (print)
        OnFilePrint();
}

bool CViewPrinting::OnFilePrintSetup()
{
    return GetPrintDialogs()->PrintSetupDialog(GetPrinter(), GetPrintParent());
}

bool CViewPrinting::PrintTo(const CString& printerName)
{
    QPrinter& printer = GetPrinter();
    const QString name = fromLocal(printerName);
    if (name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QFileInfo(name).absoluteFilePath());
    } else {
        const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
        if (info.isNull()) {
            CString text;
            if (name.isEmpty())
                text = kNoPrinter;
            else
                text.Format(kUnknownPrinter, printerName.GetString());
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        printer.setOutputFileName(QString());
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(info.printerName());
    }
    CPrintInfo job(&printer);
    job.m_bDirect = true;
    return RunJob(job);
}

bool CViewPrinting::RunJob(CPrintInfo& info)
{
    if (!OnPreparePrinting(&info))
        return false;
    QPrinter* printer = info.m_pPD;
    const bool toFile = !info.m_bPreview && printer->outputFormat() == QPrinter::PdfFormat
                        && !printer->outputFileName().isEmpty();
    if (toFile)
        return PrintToFile(info);
    switch (PrintPages(info)) {
    case Printed:
    case Empty: return true;
    case Cancelled: return false;
    case Failed: break;
    }
    reportFailure(*info.m_pPD);
    return false;
}

bool CViewPrinting::PrintToFile(CPrintInfo& info)
{
    // The PDF engine writes its file without telling of a failed write: it writes a file of ours beside
    // the target instead, which replaces the target only once it is checked complete and on the disk.
    QPrinter* printer = info.m_pPD;
    const QString target = printer->outputFileName();
    CAtomicFile file(target.toLocal8Bit().toStdString());
    QString reason;
    if (file.open(QIODevice::WriteOnly)) {
        printer->setOutputFileName(QString::fromLocal8Bit(file.GetTempPath().c_str()));
        const JobResult result = PrintPages(info);
        printer->setOutputFileName(target);
        if (result == Empty || result == Cancelled) {
            // Nothing to print, or the user's own choice: no file and no complaint.
            file.cancelWriting();
            return result == Empty;
        }
        if (result == Failed)
            reason = QStringLiteral("the pages could not be drawn");
        else if (!IsCompletePdf(file.GetTempPath()))
            reason = QStringLiteral("the file was not written completely");
        else if (file.commit())
            return true;
        else
            reason = file.errorString();
        file.cancelWriting();
    } else {
        reason = file.errorString();
    }
    CString text;
    text.Format(kPrintFailed, (toLocal(target) + ": " + toLocal(reason)).GetString());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool CViewPrinting::IsCompletePdf(const std::string& path)
{
    // A PDF file ends with its end-of-file marker (and a line end); a cut file does not.
    QFile file(QString::fromLocal8Bit(path.c_str()));
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8 || !file.seek(std::max<qint64>(0, file.size() - 64)))
        return false;
    return file.read(64).trimmed().endsWith("%%EOF");
}

CViewPrinting::JobResult CViewPrinting::PrintPages(CPrintInfo& info)
{
    QPrinter* printer = info.m_pPD;
    // The layout is measured on the printer's page before any job starts, so that a range with no page in
    // it starts none.
    CPrinterMetrics metrics(*printer);
    QPainter measure(&metrics);
    OnBeginPrinting(&measure, &info);
    // The page range chosen in a print dialog, within the job's pages.
    const bool ranged = printer->printRange() == QPrinter::PageRange;
    UINT first = info.GetMinPage();
    UINT last = info.GetMaxPage();
    if (ranged && printer->fromPage() > 0)
        first = std::max(first, static_cast<UINT>(printer->fromPage()));
    if (ranged && printer->toPage() > 0)
        last = std::min(last, static_cast<UINT>(printer->toPage()));
    if (first > last) { // a range past the last page: nothing to print
        OnEndPrinting(&measure, &info);
        return Empty;
    }
    measure.end();

    QPainter painter;
    if (!painter.begin(printer)) {
        OnEndPrinting(&painter, &info);
        return Failed;
    }
    // The page being printed and a way out, while the window goes on serving its events between pages (a
    // running capture's frames among them). The box is modal, so nothing else reaches the window meanwhile.
    std::unique_ptr<QProgressDialog> progress;
    QWidget* parent = GetPrintParent();
    if (parent && parent->isVisible()) {
        progress = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0,
                                                     static_cast<int>(last - first + 1), parent);
        progress->setWindowTitle(QStringLiteral("Printing"));
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setAutoReset(false);
        progress->setAutoClose(false);
        progress->show();
    }
    bool ok = true, cancelled = false;
    for (UINT page = first; page <= last && ok; ++page) {
        if (progress) {
            CString text;
            text.Format(kPrintingPage, page, last);
            progress->setLabelText(QString::fromLocal8Bit(text.GetString()));
            progress->setValue(static_cast<int>(page - first));
        }
        QCoreApplication::processEvents();
        if (progress && progress->wasCanceled()) {
            cancelled = true;
            break;
        }
        if (page != first)
            ok = printer->newPage();
        info.m_nCurPage = page;
        if (ok)
            OnPrint(&painter, &info);
    }
    OnEndPrinting(&painter, &info);
    progress.reset();
    if (cancelled) {
        // What reached a file is an unfinished job: it goes.
        printer->abort();
        painter.end();
        if (!printer->outputFileName().isEmpty())
            QFile::remove(printer->outputFileName());
        return Cancelled;
    }
    return painter.end() && ok ? Printed : Failed;
}
