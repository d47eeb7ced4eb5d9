// setup: the launcher on the distribution medium. It starts the analyser's installer or the capture
// library's installer, which lie beside it.
#include "launcher/LauncherApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    CLauncherApp theApp;
    return theApp.InitInstance() ? app.exec() : 0;
}
