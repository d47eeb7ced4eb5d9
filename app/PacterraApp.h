#pragma once
// CPacterraApp: the analyser's application object.
#include "app/SoundEffectPlayer.h"
#include "framework/StringArray.h"
#include "framework/ui/WinApp.h"

class CMainFrame;
class CPacterraView;

class CPacterraApp : public CWinApp {
public:
    CPacterraApp();
    ~CPacterraApp() override;

    // The arguments after the program name.
    void SetCommandLine(const CStringArray& args) { m_args = args; }
    bool InitInstance() override;
    // Runs the About box modally.
    void OnAppAbout();

    CMainFrame* GetMainFrame() const;
    CPacterraView* GetPacketView() const;

    // Runs once the view exists, before its first initial update (tests use it to set up the engine).
    std::function<void(CPacterraView*)> m_onViewCreated;

private:
    CStringArray m_args;
    // Plays the image buttons' sounds while the application lives.
    CSoundEffectPlayer m_sound;
    CSoundPlayer* m_previousSound = nullptr;
};
