/*
 * Runs a program that holds one document: menu commands and the command line end in the same few
 * routines, which replace or save that document and then refresh the view, the title and the
 * recent-file list. A template with its three factories has to be added before the main window is
 * created, and the recent list keeps nothing until its limit, zero at first, is loaded. New and
 * Open pass through SaveModified, which can stop them; Save and Save As meet in DoSave, which
 * prompts only when its path is empty.
 */
#include "framework/ui/WinApp.h"

#include "framework/Document.h"
#include "framework/MessageBox.h"
#include "framework/Profile.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/StdIds.h"
#include "framework/ui/View.h"

#include <filesystem>
#include <system_error>

namespace {
CWinApp* g_app = nullptr;
const char* const kRecentSection = "Recent File List";

// The absolute, tidied path, kept as bytes: a name that is not UTF-8 stays as it is.
CString absolutePath(const CString& path)
{
    // Works on the text alone and follows no symbolic links: with /data as current directory,
    // "../x/./a.cap" becomes "/x/a.cap". The recent-file list compares paths byte for byte, so one
    // file should arrive there in one spelling. If the current directory cannot be read, the path
    // stays relative.
    std::filesystem::path p(path.str());
    std::error_code error;
    if (p.is_relative()) {
        const std::filesystem::path cwd = std::filesystem::current_path(error);
        if (!error)
            p = cwd / p;
    }
    return CString(p.lexically_normal().native());
}

// The text after the last dot in the file name (bytes, as the name is); empty when there is none.
std::string extensionOf(const CString& path)
{
    // Taking the file name first keeps a dot in a directory from counting: "/runs.old/trace" has
    // no extension, while "/runs/a.b.cap" gives "cap".
    const std::string name = std::filesystem::path(path.str()).filename().native();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CCommandLineInfo CCommandLineInfo::Parse(const CStringArray& args)
{
    CCommandLineInfo info;
    const int n = args.GetSize();
    if (n == 0)
        return info;
    // The print switches count only as the first argument and need an exact number of arguments:
    // "-p a.cap" passes, "-p a.cap b.cap" is Invalid. Further along, "-p" is just another unknown
    // switch.
    if (args[0] == "-p" || args[0] == "-pt") {
        const bool to = args[0] == "-pt";
        if (n != (to ? 3 : 2)) {
            info.m_nShellCommand = Invalid;
            info.m_strError = to ? "usage: -pt FILE PRINTER" : "usage: -p FILE";
            return info;
        }
        info.m_nShellCommand = to ? FilePrintTo : FilePrint;
        info.m_strFileName = args[1];
        if (to)
            info.m_strPrinterName = args[2];
        return info;
    }
    // Otherwise the program starts whatever else it is given: unknown switches and extra files are named
    // in notes and left out. After "--" every argument is a file name.
    bool switchesEnded = false;
    // The command doubles as the memory of whether a file was taken: it leaves FileNew at the
    // first one. So "a.cap -x b.cap" opens a.cap and yields two notes. A lone "-" is too short to
    // be a switch and is taken as a file name.
    for (int i = 0; i < n; ++i) {
        const CString& arg = args[i];
        CString note;
        if (!switchesEnded && arg == "--") {
            switchesEnded = true;
        } else if (!switchesEnded && arg.GetLength() > 1 && arg[0] == '-') {
            note.Format("unknown switch '%s' ignored; usage: [FILE.cap] | -p FILE.cap | -pt FILE.cap PRINTER",
                        arg.GetString());
        } else if (info.m_nShellCommand == FileNew) {
            info.m_nShellCommand = FileOpen;
            info.m_strFileName = arg;
        } else {
            note.Format("only one file is opened; '%s' ignored", arg.GetString());
        }
        if (!note.IsEmpty())
            info.m_notes.Add(note);
    }
    return info;
}

CSingleDocTemplate CSingleDocTemplate::FromString(const char* resource)
{
    CSingleDocTemplate t;
    CStringArray parts;
    CString all(resource);
    int start = 0;
    for (int nl = all.Find('\n'); nl >= 0; nl = all.Find('\n', start)) {
        parts.Add(all.Mid(start, nl - start));
        start = nl + 1;
    }
    parts.Add(all.Mid(start));
    // Grows the array to seven parts, so that a resource string with fewer lines gives empty
    // strings below instead of an index past the end. An existing seventh part is written back
    // unchanged.
    parts.SetAtGrow(6, parts.GetSize() > 6 ? parts[6] : CString());
    t.m_strWindowTitle = parts[0];
    t.m_strFilterName = parts[3];
    t.m_strFilterExt = parts[4];
    return t;
}

CWinApp::CWinApp(const char* appName)
{
    g_app = this;
    AfxSetAppName(appName);

    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_FILE_SAVE, [this] { DoFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { DoSave(CString(), true); });
    // The command range is fixed at four entries but the list may be shorter, hence the index
    // check.
    OnCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, [this](UINT id) {
        const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
        if (index < m_recentFiles.GetSize())
            OpenDocumentFile(m_recentFiles[index]);
    });
    OnCommand(ID_APP_EXIT, [this] {
        if (m_pMainWnd)
            m_pMainWnd->close();
    });
}

CWinApp::~CWinApp()
{
    delete m_pMainWnd; // the view goes with its frame, before the document it shows
    delete m_pDocument;
    // Another application object may have registered itself since; its pointer is left alone.
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetRegistryKey(const char* key)
{
    ::SetRegistryKey(key);
}

void CWinApp::LoadStdProfileSettings(int maxFiles)
{
    m_nMaxRecentFiles = maxFiles;
    m_recentFiles.RemoveAll();
    // Empty slots are skipped, so the list in memory has no gaps even when the stored numbering
    // has.
    for (int i = 1; i <= maxFiles; ++i) {
        CString entry;
        entry.Format("File%d", i);
        const CString path = GetProfileString(kRecentSection, entry.GetString());
        if (!path.IsEmpty())
            m_recentFiles.Add(path);
    }
}

void CWinApp::AddDocTemplate(CSingleDocTemplate docTemplate)
{
    m_template = std::move(docTemplate);
}

bool CWinApp::CreateMainWindow()
{
    // The view comes last because its factory takes the frame as parent and the document to show.
    // After a failure, whatever was created stays in the members and the destructor deletes it.
    m_pDocument = m_template.m_createDocument();
    m_pMainWnd = m_template.m_createFrame();
    if (!m_pDocument || !m_pMainWnd)
        return false;
    m_pMainWnd->SetWindowTitleSuffix(m_template.m_strWindowTitle);
    m_pView = m_template.m_createView(m_pMainWnd, m_pDocument);
    if (!m_pView)
        return false;
    m_pView->AttachDocument(m_pDocument);
    m_pMainWnd->SetActiveView(m_pView);
    return true;
}

void CWinApp::InitialUpdate()
{
    // Needed after each replacement of the document's contents, since neither the view nor the
    // title is refreshed by the callers themselves.
    if (m_pView)
        m_pView->OnInitialUpdate();
    if (m_pMainWnd && m_pDocument)
        m_pMainWnd->OnUpdateFrameTitle(m_pDocument->GetTitle());
}

bool CWinApp::ProcessShellCommand(const CCommandLineInfo& info)
{
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return true;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName);
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // Both print commands share this path; for "-p" the printer name is empty. Without a print
        // function set, printing counts as failed.
        if (!OpenDocumentFile(info.m_strFileName))
            return false;
        return m_printDocument && m_printDocument(info.m_strPrinterName);
    case CCommandLineInfo::Invalid:
        AfxMessageBox(info.m_strError, MB_OK | MB_ICONSTOP);
        return false;
    }
    return false;
}

bool CWinApp::SaveModified()
{
    // Yes returns the result of the save, so a failed save, or a cancelled file dialog for an
    // untitled document, also keeps the caller from discarding the changes.
    if (!m_pDocument || !m_pDocument->IsModified())
        return true;
    const CString& path = m_pDocument->GetPathName();
    CString prompt;
    prompt.Format("Save changes to %s?", (path.IsEmpty() ? m_pDocument->GetTitle() : path).GetString());
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return false;
    case IDYES:
        return DoFileSave();
    default:
        return true;
    }
}

void CWinApp::OnFileNew()
{
    if (!m_pDocument || !SaveModified())
        return;
    if (!m_pDocument->OnNewDocument())
        return;
    InitialUpdate();
}

void CWinApp::OnFileOpen()
{
    if (!m_pDocument)
        return;
    const CString& filters = m_template.m_strOpenFilters.IsEmpty() ? m_template.m_strFilterName
                                                                   : m_template.m_strOpenFilters;
    const CString path = GetMessageSink()->PromptFileName(true, filters, m_template.m_strFilterExt, CString());
    if (!path.IsEmpty())
        OpenDocumentFile(path);
}

bool CWinApp::OpenDocumentFile(const CString& path)
{
    if (!m_pDocument || !SaveModified())
        return false;
    // A string of its own: the path may be an entry of the recent-file list, which is changed
    // further down.
    const CString full = absolutePath(path);
    if (!m_pDocument->OnOpenDocument(full)) {
        RemoveFromRecentFileList(full);
        // A file that could not be opened at all left the document as it was. A read that began and
        // failed left it empty: show it as the new, untitled document it now is.
        if (!m_pDocument->OpenKeptContents()) {
            // Calls the document directly, not OnFileNew: the question about unsaved changes was
            // already settled above, before the read began.
            m_pDocument->OnNewDocument();
            InitialUpdate();
        }
        return false;
    }
    m_pDocument->SetPathName(full);
    AddToRecentFileList(full);
    InitialUpdate();
    return true;
}

bool CWinApp::DoFileSave()
{
    if (!m_pDocument)
        return false;
    // An untitled document has an empty path, which makes DoSave ask for a name.
    return DoSave(m_pDocument->GetPathName(), true);
}

CString CWinApp::PromptSaveName(const CString& initial, const CString& initialType, CString& type)
{
    std::vector<std::pair<CString, CString>> types = m_template.m_saveTypes;
    if (types.empty())
        types.emplace_back(m_template.m_strFilterName, m_template.m_strFilterExt);
    // Preselects the document's current type; the first type stands when none matches.
    int selected = 0;
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].second == initialType)
            selected = static_cast<int>(i);
    CString filters;
    for (const auto& [filter, ext] : types)
        filters += (filters.IsEmpty() ? "" : ";;") + filter;
    CString name = initial;
    // The suggested name gets an extension too, so that a bare title such as "Untitled" is offered
    // as "Untitled.cap" when ".cap" is the preselected type.
    if (extensionOf(name).empty())
        name += types[static_cast<std::size_t>(selected)].second;
    const int shown = selected;
    CString target = GetMessageSink()->PromptFileName(false, filters, types[static_cast<std::size_t>(selected)].second,
                                                      name, &selected);
    if (target.IsEmpty())
        return target;
    // A typed extension of ours names the format; "Files of type" decides only for other names.
    const std::string suffix = extensionOf(target);
    // The dialog reports -1 when its added "All Files" filter was chosen, which is no type of
    // ours, so the type preselected at the start applies.
    if (selected < 0 || selected >= static_cast<int>(types.size()))
        selected = shown;
    // Types are stored with their dot and the suffix without, hence Mid(1); case is ignored. With
    // types ".cap" and ".txt", typing "a.TXT" under the ".cap" filter selects ".txt", while "a.1"
    // matches neither and keeps the filter's type and its own name.
    for (std::size_t i = 0; i < types.size(); ++i)
        if (!suffix.empty() && types[i].second.Mid(1).CompareNoCase(suffix.c_str()) == 0)
            selected = static_cast<int>(i);
    type = types[static_cast<std::size_t>(selected)].second;
    if (suffix.empty())
        target += type;
    return target;
}

bool CWinApp::DoSave(const CString& path, bool replace)
{
    CString target = path;
    CString type; // the file type Save As chose; Save keeps the document's
    if (target.IsEmpty()) {
        CString initial = m_pDocument->GetPathName();
        if (initial.IsEmpty())
            initial = m_pDocument->GetTitle();
        target = PromptSaveName(initial, m_pDocument->GetSaveType(), type);
        if (target.IsEmpty())
            return false;
    }
    // Only the prompt fills in the type, so an empty one means a plain save to a known path.
    // Nothing below runs after a failure: path, title and recent list still describe the last
    // successful state.
    if (!(type.IsEmpty() ? m_pDocument->OnSaveDocument(target) : m_pDocument->OnSaveDocumentAs(target, type)))
        return false;
    // Without replace the file is written as a copy, and the document keeps its own path and
    // title.
    if (replace) {
        m_pDocument->SetPathName(absolutePath(target));
        AddToRecentFileList(absolutePath(target));
        if (m_pMainWnd)
            m_pMainWnd->OnUpdateFrameTitle(m_pDocument->GetTitle());
    }
    return true;
}

void CWinApp::AddToRecentFileList(const CString& path)
{
    if (m_nMaxRecentFiles <= 0)
        return;
    // Removing the path first moves a known file to the front instead of listing it twice. With
    // room for four, adding c to a, b, c, d gives c, a, b, d; adding e gives e, a, b, c.
    EraseRecentFile(path);
    CStringArray updated;
    updated.Add(path);
    for (const CString& p : m_recentFiles)
        if (updated.GetSize() < m_nMaxRecentFiles)
            updated.Add(p);
    m_recentFiles = updated;
    SaveRecentFiles();
}

void CWinApp::RemoveFromRecentFileList(const CString& path)
{
    if (EraseRecentFile(path))
        SaveRecentFiles();
}

bool CWinApp::EraseRecentFile(const CString& path)
{
    for (int i = 0; i < m_recentFiles.GetSize(); ++i) {
        if (m_recentFiles[i] == path) {
            m_recentFiles.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void CWinApp::SaveRecentFiles()
{
    std::vector<std::pair<CString, CString>> entries;
    // Writes every slot up to the limit, the unused ones empty. After a removal the old last entry
    // would otherwise stay in the profile and return at the next start.
    for (int i = 0; i < m_nMaxRecentFiles; ++i) {
        CString entry;
        entry.Format("File%d", i + 1);
        entries.emplace_back(entry, i < m_recentFiles.GetSize() ? m_recentFiles[i] : CString());
    }
    WriteProfileStrings(kRecentSection, entries);
}
