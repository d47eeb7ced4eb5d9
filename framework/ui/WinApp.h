#pragma once
// CWinApp: the application object of a single-document program: profile and recent-file list, the one
// document with its frame and view, the file commands with their prompts, and the command line.
#include "framework/StringArray.h"
#include "framework/ui/CmdTarget.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CDocument;
class CFrameWnd;
class CView;

// What the command line asks for: nothing (a new document), a file to open, or a file to print.
struct CCommandLineInfo {
    enum Shell { FileNew, FileOpen, FilePrint, FilePrintTo, Invalid };
    Shell m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strError; // why an Invalid command line was refused
    // What was left out of a command line that still starts the program (unknown switches, extra files),
    // one line each, for standard error.
    CStringArray m_notes;

    // "-p FILE" prints FILE on the default printer, "-pt FILE PRINTER" on the named one. Otherwise the
    // first file is opened; unknown switches and further files are left out with a note.
    static CCommandLineInfo Parse(const CStringArray& args);
};

// The single-document template: the document type's strings and the factories of its three objects.
struct CSingleDocTemplate {
    CString m_strWindowTitle; // e.g. "Pacterra"
    CString m_strFilterName;  // e.g. "Pacter Files (*.cap)"
    CString m_strFilterExt;   // e.g. ".cap"
    // Documents of several file types: the Open dialog's filters (";;"-joined), and the types Save As offers
    // as {filter, extension}. Empty: the one type above.
    CString m_strOpenFilters;
    std::vector<std::pair<CString, CString>> m_saveTypes;
    std::function<CDocument*()> m_createDocument;
    std::function<CFrameWnd*()> m_createFrame;
    std::function<CView*(CFrameWnd*, CDocument*)> m_createView;

    // Splits "window\ndoc\nfiletype\nfilter name\nfilter ext\nregistry id\nregistry name".
    static CSingleDocTemplate FromString(const char* resource);
};

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* appName);
    ~CWinApp() override;

    // Builds the document, frame and view and carries out the command line; false ends the program.
    virtual bool InitInstance() = 0;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetMainWnd() const { return m_pMainWnd; }
    CView* GetView() const { return m_pView; }

    void SetRegistryKey(const char* key);
    // Reads the recent-file list with room for `maxFiles` entries.
    void LoadStdProfileSettings(int maxFiles);
    void AddDocTemplate(CSingleDocTemplate docTemplate);

    // Carries out the parsed command line; false when it failed (the program then ends).
    virtual bool ProcessShellCommand(const CCommandLineInfo& info);

    // The file commands. Each asks to save a modified document first.
    void OnFileNew();
    void OnFileOpen();
    // Opens `path` into the document. A file that cannot be opened at all leaves the document and the window
    // as they were; a read that began and failed leaves the empty untitled document. Either way the path
    // leaves the recent-file list.
    bool OpenDocumentFile(const CString& path);
    bool DoFileSave();
    bool DoSave(const CString& path, bool replace);
    // The save dialog with the template's file types, opened on `initialType` (an extension such as ".cap")
    // and the name `initial`. Returns the name chosen, with the type's extension added when it has none, and
    // sets `type` to the type: the one a typed extension names, else the filter chosen, else the type shown.
    // Empty when cancelled.
    CString PromptSaveName(const CString& initial, const CString& initialType, CString& type);
    // Asks to save a modified document: true to go on (saved, or changes discarded), false to stay.
    bool SaveModified();

    const CStringArray& GetRecentFiles() const { return m_recentFiles; }
    void AddToRecentFileList(const CString& path);
    // Takes a path that no longer opens off the list.
    void RemoveFromRecentFileList(const CString& path);

    // Printing of the command line's print switches; set by the program's view.
    std::function<bool(const CString& printer)> m_printDocument;

protected:
    // Creates the document, the frame and the view from the template.
    bool CreateMainWindow();
    void InitialUpdate();

    CSingleDocTemplate m_template;
    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pMainWnd = nullptr;
    CView* m_pView = nullptr;

private:
    void SaveRecentFiles();
    // Takes the path off the list in memory; false when it was not on it.
    bool EraseRecentFile(const CString& path);

    CStringArray m_recentFiles;
    int m_nMaxRecentFiles = 0;
};

CWinApp* AfxGetApp();
