// The analyser's entry point.
#include "app/PacterraApp.h"
#include "framework/ui/FrameWnd.h"
#include "framework/ui/WidgetSink.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pacterra"));
    CWidgetSink sink;
    SetMessageSink(&sink);

    CPacterraApp app;
    CStringArray args;
    for (int i = 1; i < argc; ++i)
        args.Add(argv[i]);
    app.SetCommandLine(args);
    if (!app.InitInstance())
        return 1;
    sink.SetOwner(app.GetMainWnd());
    const int status = QApplication::exec();
    SetMessageSink(nullptr);
    return status;
}
