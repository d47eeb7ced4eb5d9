// The analyser's entry point.
#include "app/PacterraApp.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/WidgetSink.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// With a print switch the program talks to no one: each message is one line on stderr.
class CPrintSwitchSink : public CMessageSink {
public:
    int MessageBox(const CString& text, UINT) override
    {
        std::string line;
        for (char ch : text.str())
            if (ch != '\n')
                line += ch;
            else if (line.empty() || line.back() != ' ')
                line += ' ';
        std::fprintf(stderr, "%s: %s\n", AfxGetAppName().GetString(), line.c_str());
        return IDOK;
    }
};

bool isPrintSwitch(const char* arg)
{
    return std::strcmp(arg, "-p") == 0 || std::strcmp(arg, "-pt") == 0;
}
}

int main(int argc, char** argv)
{
    // A print switch shows no window: without a display, print on the offscreen platform.
    const bool printing = argc > 1 && isPrintSwitch(argv[1]);
    if (printing && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pacterra"));
    CWidgetSink sink;
    CPrintSwitchSink printSink;
    SetMessageSink(printing ? static_cast<CMessageSink*>(&printSink) : &sink);

    CPacterraApp app;
    CStringArray args;
    for (int i = 1; i < argc; ++i)
        args.Add(argv[i]);
    app.SetCommandLine(args);
    if (!app.InitInstance()) {
        SetMessageSink(nullptr);
        return 1;
    }
    if (printing) {
        SetMessageSink(nullptr);
        return 0;
    }
    sink.SetOwner(app.GetMainWnd());
    const int status = QApplication::exec();
    SetMessageSink(nullptr);
    return status;
}
