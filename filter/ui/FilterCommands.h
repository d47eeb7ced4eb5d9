#pragma once
// CFilterCommands: the display filter bar's Apply and Clear, Edit > "Find Packet...", Find Next and Previous,
// and Edit > "Go to Packet...", over the packet list the host gives.
#include "framework/ui/CmdTarget.h"

class IFilterHost;

class CFilterCommands : public CCmdTarget {
public:
    explicit CFilterCommands(IFilterHost* host);

    // Opens the find bar.
    void OnFindPacket();
    // Selects and shows the next (previous) displayed row that the find bar's query matches, wrapping round
    // with a message; false when none matches or the query is wrong.
    bool OnFindNext(bool forward);
    // Asks for a number and selects that packet.
    void OnGoToPacket();
    // Selects and shows the displayed row of packet `number`; false, with a message, when it has none.
    bool GoToPacket(int number);

private:
    IFilterHost* m_host;
};
