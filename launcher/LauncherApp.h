#pragma once
// CLauncherApp: the launcher's application object. It names the program, makes the image buttons load
// their icons at 32 x 32, shows message boxes for the link labels, and runs the one dialog modally.
#include "framework/String.h"
#include "framework/ui/WidgetSink.h"

class CLauncherApp {
public:
    // Needs the QApplication. Takes the program file's path from the running program.
    CLauncherApp();
    ~CLauncherApp();
    CLauncherApp(const CLauncherApp&) = delete;
    CLauncherApp& operator=(const CLauncherApp&) = delete;

    // Shows the launcher dialog modally; false, so the program ends when the dialog closes.
    bool InitInstance();

    // The full path of the launcher's program file, which the installers lie beside. Tests point it at a
    // folder of their own.
    static const CString& GetModuleFileName();
    static void SetModuleFileName(const CString& path);

private:
    CWidgetSink m_sink;
    CMessageSink* m_previousSink = nullptr;
};
