/*
 * Carries a document through new, open and save, keeping its path, title and modified flag and
 * telling the user when something fails. Opening goes through OpenRegularFile before anything is
 * discarded, then empties the contents and hands the open file to LoadContents; saving hands a
 * CAtomicFile to SaveContents and then commits it. By default both run Serialize over a CArchive.
 * They fail by throwing, and the callers turn the exceptions they catch into a message box and a
 * false return.
 */
#include "framework/Document.h"

#include "framework/Archive.h"
#include "framework/AtomicFile.h"
#include "framework/MessageBox.h"
#include "framework/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <new>

const char* const CDocument::kUntitled = "Untitled";
const char* const CDocument::kFailedToOpen = "Failed to open document.";
const char* const CDocument::kUnexpectedFormat = "Unexpected file format.";
const char* const CDocument::kFailedToSave = "Failed to save document.";

namespace {
// The path goes under the message after a blank line, and the reason after a colon, as in
// "/a/b.cap: out of memory"; an empty reason drops the colon too.
void reportFailure(const char* message, const CString& path, const QString& reason)
{
    CString text;
    text.Format("%s\n\n%s", message, path.GetString());
    if (!reason.isEmpty())
        text.AppendFormat(": %s", reason.toLocal8Bit().constData());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
}

CDocument::CDocument() : m_strTitle(kUntitled) {}

CDocument::~CDocument() = default;

void CDocument::SetPathName(const CString& path)
{
    m_strPathName = path;
    const int slash = path.ReverseFind('/');
    // For "/a/b.cap" the last slash is at 2, so the title is "b.cap".
    m_strTitle = slash < 0 ? path : path.Mid(slash + 1);
}

bool CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    m_strTitle = kUntitled;
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const CString& path)
{
    // Set before the attempt and cleared once the file is open, so that an early return leaves it
    // true.
    m_bOpenKeptContents = true;
    QFile file;
    QString reason;
    if (!OpenRegularFile(path.str(), file, reason)) {
        reportFailure(kFailedToOpen, path, reason);
        return false;
    }
    m_bOpenKeptContents = false;
    DeleteContents();
    SetModifiedFlag(true); // dirty while the contents are half read
    try {
        LoadContents(file, path);
    } catch (const CFileRefusedException& e) {
        // The half-read contents go before the message box appears, since its event loop may
        // repaint the views.
        DeleteContents();
        SetModifiedFlag(false);
        reportFailure(kUnexpectedFormat, path, QString::fromLocal8Bit(e.what()));
        return false;
    } catch (const CArchiveException& e) {
        DeleteContents();
        SetModifiedFlag(false);
        // Only readFailed is an I/O error with a reason in the file's error string; the other
        // causes concern the data and are reported without one.
        const bool format = e.m_cause != CArchiveException::readFailed;
        reportFailure(format ? kUnexpectedFormat : kFailedToOpen, path, format ? QString() : file.errorString());
        return false;
    } catch (const std::bad_alloc&) {
        DeleteContents();
        SetModifiedFlag(false);
        reportFailure(kFailedToOpen, path, QStringLiteral("out of memory"));
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const CString& path)
{
    CAtomicFile file(path.str());
    if (!file.open(QIODevice::WriteOnly)) {
        reportFailure(kFailedToSave, path, file.errorString());
        return false;
    }
    try {
        SaveContents(file);
    } catch (const std::bad_alloc&) {
        file.cancelWriting();
        reportFailure(kFailedToSave, path, QStringLiteral("out of memory"));
        return false;
    } catch (const std::exception& e) {
        // Taken before writing is cancelled; if the device failed, its own error is preferred to
        // the exception's text.
        const QString reason = file.failed() ? file.errorString() : QString::fromLocal8Bit(e.what());
        file.cancelWriting();
        reportFailure(kFailedToSave, path, reason);
        return false;
    }
    if (!file.commit()) {
        reportFailure(kFailedToSave, path, file.errorString());
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocumentAs(const CString& path, const CString&)
{
    return OnSaveDocument(path);
}

void CDocument::LoadContents(QFile& file, const CString&)
{
    CArchive ar(&file, CArchive::load);
    Serialize(ar);
}

void CDocument::SaveContents(QIODevice& file)
{
    CArchive ar(&file, CArchive::store);
    Serialize(ar);
    // Flushed here so that a failed write can still throw before OnSaveDocument commits.
    ar.Flush();
}

void CDocument::AddView(CDocumentObserver* view)
{
    m_views.push_back(view);
}

void CDocument::RemoveView(CDocumentObserver* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

void CDocument::UpdateAllViews(CDocumentObserver* sender, long hint, CObject* hintObject)
{
    // The loop walks m_views itself, so OnUpdate must not add or remove views. A null sender
    // reaches every view.
    for (CDocumentObserver* view : m_views)
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
}
