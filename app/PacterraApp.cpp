#include "app/PacterraApp.h"

#include "app/AboutDlg.h"
#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/Resources.h"
#include "res/analyser/resource.h"

#include <cstdio>

CPacterraApp::CPacterraApp() : CWinApp(kAppTitle)
{
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_previousSound = SetSoundPlayer(&m_sound);
}

CPacterraApp::~CPacterraApp()
{
    SetSoundPlayer(m_previousSound);
}

void CPacterraApp::OnAppAbout()
{
    RunAboutBox(GetMainWnd());
}

CMainFrame* CPacterraApp::GetMainFrame() const
{
    return static_cast<CMainFrame*>(GetMainWnd());
}

CPacterraView* CPacterraApp::GetPacketView() const
{
    return static_cast<CPacterraView*>(GetView());
}

bool CPacterraApp::InitInstance()
{
    SetRegistryKey("Pacterra");
    LoadStdProfileSettings(4);

    CSingleDocTemplate docTemplate = CSingleDocTemplate::FromString(kDocTemplate);
    // Besides our archive, the capture files of other tools: recognised by content when opened, offered by
    // Save As.
    const CCaptureFormat formats[] = {CCaptureFormat::Cap, CCaptureFormat::Pcap, CCaptureFormat::Pcapng};
    docTemplate.m_strOpenFilters = "Capture files (*.cap *.pcap *.pcapng)";
    for (const CCaptureFormat format : formats) {
        docTemplate.m_strOpenFilters += CString(";;") + CaptureFormatFilter(format);
        docTemplate.m_saveTypes.emplace_back(CaptureFormatFilter(format), CaptureFormatExtension(format));
    }
    docTemplate.m_createDocument = [] {
        auto* doc = new CPacterraDoc;
        // The window shows a file's first rows at once and the rest as they are indexed.
        doc->SetIndexInBackground(true);
        return doc;
    };
    docTemplate.m_createFrame = []() -> CFrameWnd* {
        auto* frame = new CMainFrame;
        if (!frame->OnCreate()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
    docTemplate.m_createView = [this](CFrameWnd* frame, CDocument*) -> CView* {
        auto* mainFrame = static_cast<CMainFrame*>(frame);
        auto* view = new CPacterraView(mainFrame);
        frame->SetCentralView(view);
        mainFrame->OrderFocus(view);
        // The print switches print the opened file through the view, on its printer.
        m_printDocument = [view](const CString& printer) { return view->PrintTo(printer); };
        if (m_onViewCreated)
            m_onViewCreated(view);
        return view;
    };
    AddDocTemplate(docTemplate);
    if (!CreateMainWindow())
        return false;

    const CCommandLineInfo info = CCommandLineInfo::Parse(m_args);
    for (const CString& note : info.m_notes)
        std::fprintf(stderr, "pacterra: %s\n", note.GetString());
    if (!ProcessShellCommand(info))
        return false;
    // A print switch prints and ends: the window is never shown.
    if (info.m_nShellCommand == CCommandLineInfo::FilePrint || info.m_nShellCommand == CCommandLineInfo::FilePrintTo)
        return true;
    GetMainWnd()->resize(1000, 680);
    GetMainWnd()->show();
    return true;
}
