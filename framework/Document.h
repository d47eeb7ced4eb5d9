#pragma once
// CDocument: the data half of a document/view pair: contents, modified flag, path name and title,
// and the standard open and save operations over a CArchive. The window side (prompts, file dialogs,
// frame title) lives with the frame.
#include "framework/Object.h"
#include "framework/String.h"

#include <stdexcept>
#include <vector>

class CArchive;
class QFile;
class QIODevice;

// Thrown while loading a file that is readable but of a kind the document refuses; `what` says why.
class CFileRefusedException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A view that shows a document and is told when it changes.
class CDocumentObserver {
public:
    virtual ~CDocumentObserver() = default;
    virtual void OnUpdate(CDocumentObserver* sender, long hint, CObject* hintObject) = 0;
};

class CDocument : public CObject {
public:
    CDocument();
    ~CDocument() override;

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    const CString& GetPathName() const { return m_strPathName; }
    // Sets the path and makes the title its file name.
    void SetPathName(const CString& path);
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(const CString& title) { m_strTitle = title; }

    // Empties the contents, forgets the path and the modified flag; the title becomes "Untitled".
    virtual bool OnNewDocument();
    // Empties the contents and reads them from the file. A file that cannot be opened at all (missing,
    // unreadable, not a regular file) leaves the contents as they were; a read that began and failed leaves
    // them empty. Either way the standard message says why.
    virtual bool OnOpenDocument(const CString& path);
    // After a failed OnOpenDocument: true when the read never began and the contents are as they were.
    bool OpenKeptContents() const { return m_bOpenKeptContents; }
    // Writes the contents to a temporary file beside `path` and puts it in place only once everything
    // is written and flushed: a failed save leaves the old file and the modified flag as they were.
    virtual bool OnSaveDocument(const CString& path);
    // Save As: `type` is the extension of the file type chosen (".cap"); a document of one type ignores it.
    virtual bool OnSaveDocumentAs(const CString& path, const CString& type);
    // The extension of the file type Save writes (".cap"); empty for a document of one type.
    virtual CString GetSaveType() const { return CString(); }
    virtual void DeleteContents() {}

    void AddView(CDocumentObserver* view);
    void RemoveView(CDocumentObserver* view);
    void UpdateAllViews(CDocumentObserver* sender, long hint = 0, CObject* hintObject = nullptr);
    // The hint sent just before the contents are deleted: a view lets go of everything it holds of them,
    // since anything (a message box's event loop) may repaint it before it is updated again.
    static constexpr long kHintDeletingContents = -1;

    static const char* const kUntitled;
    static const char* const kFailedToOpen;
    static const char* const kUnexpectedFormat;
    static const char* const kFailedToSave;

protected:
    // Reads the contents from `file` (the open file at `path`), at its start: by default the archive through
    // Serialize. Throws CArchiveException, CFileRefusedException or std::bad_alloc when the file cannot be taken.
    virtual void LoadContents(QFile& file, const CString& path);
    // Writes the contents to `file` (the temporary file of a save): by default the archive through Serialize.
    // Throws when a write fails.
    virtual void SaveContents(QIODevice& file);

private:
    bool m_bModified = false;
    bool m_bOpenKeptContents = false;
    CString m_strPathName;
    CString m_strTitle;
    std::vector<CDocumentObserver*> m_views;
};
