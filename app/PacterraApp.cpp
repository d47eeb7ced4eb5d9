#include "app/PacterraApp.h"

#include "app/PacterraDoc.h"
#include "frame/MainFrame.h"
#include "framework/Profile.h"
#include "packetlist/PacterraView.h"
#include "res/analyser/Resources.h"

CPacterraApp::CPacterraApp() : CWinApp(kAppTitle) {}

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
    docTemplate.m_createDocument = [] { return new CPacterraDoc; };
    docTemplate.m_createFrame = []() -> CFrameWnd* {
        auto* frame = new CMainFrame;
        if (!frame->OnCreate()) {
            delete frame;
            return nullptr;
        }
        return frame;
    };
    docTemplate.m_createView = [this](CFrameWnd* frame, CDocument*) -> CView* {
        auto* view = new CPacterraView(static_cast<CMainFrame*>(frame));
        frame->SetCentralView(view);
        if (m_onViewCreated)
            m_onViewCreated(view);
        return view;
    };
    AddDocTemplate(docTemplate);
    if (!CreateMainWindow())
        return false;

    if (!ProcessShellCommand(CCommandLineInfo::Parse(m_args)))
        return false;
    GetMainWnd()->resize(1000, 680);
    GetMainWnd()->show();
    return true;
}
