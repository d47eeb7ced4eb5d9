// pacterra-dump: prints what the analyser shows of a capture file, for scripts, and captures without a
// window (see DumpCommand.h).
#include "framework/MessageBox.h"
#include "tools/pacterra-dump/DumpCommand.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    AfxSetAppName("pacterra-dump");
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The capture hands frames over through the event loop; no display is needed.
    QCoreApplication app(argc, argv);
    return CDumpCommand(std::cout, std::cerr).Run(args);
}
