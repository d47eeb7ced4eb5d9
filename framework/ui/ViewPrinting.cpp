#include "framework/ui/ViewPrinting.h"

#include "framework/AtomicFile.h"
#include "framework/MessageBox.h"
#include "framework/ui/PrintDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

const char* const CViewPrinting::kNoPrinter = "No printer is installed.";
const char* const CViewPrinting::kUnknownPrinter = "Unknown printer: %s";
const char* const CViewPrinting::kPrintFailed = "Printing failed: %s";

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

void CViewPrinting::OnFilePrintPreview()
{
    QPrinter& printer = GetPrinter();
    // The preview asks for the pages whenever it needs them again (zoom, page set-up): each time is a job.
    GetPrintDialogs()->PrintPreview(printer, GetPrintParent(), [this](QPrinter* device) {
        CPrintInfo info(device);
        // While previewing, the printer records pages as pictures. The preview window's own Print button
        // paints on the printer itself, after its own dialog: a job without a dialog then.
        const QPaintEngine* engine = device->paintEngine();
        info.m_bPreview = engine && engine->type() == QPaintEngine::Picture;
        info.m_bDirect = !info.m_bPreview;
        RunJob(info);
    });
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
    if (!PrintPages(info)) {
        reportFailure(*printer);
        return false;
    }
    return true;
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
        const bool printed = PrintPages(info);
        printer->setOutputFileName(target);
        if (!printed)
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

bool CViewPrinting::PrintPages(CPrintInfo& info)
{
    QPrinter* printer = info.m_pPD;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    OnBeginPrinting(&painter, &info);
    // The page range chosen in a print dialog, within the job's pages; a preview shows every page.
    const bool ranged = !info.m_bPreview && printer->printRange() == QPrinter::PageRange;
    UINT first = info.GetMinPage();
    UINT last = info.GetMaxPage();
    if (ranged && printer->fromPage() > 0)
        first = std::max(first, static_cast<UINT>(printer->fromPage()));
    if (ranged && printer->toPage() > 0)
        last = std::min(last, static_cast<UINT>(printer->toPage()));
    if (first > last) // a range past the end prints the last page rather than an empty sheet
        first = last;
    if (first < info.GetMinPage())
        first = last = info.GetMinPage();
    bool ok = true;
    for (UINT page = first; page <= last && ok; ++page) {
        if (page != first)
            ok = printer->newPage();
        info.m_nCurPage = page;
        if (ok)
            OnPrint(&painter, &info);
    }
    OnEndPrinting(&painter, &info);
    return painter.end() && ok;
}
