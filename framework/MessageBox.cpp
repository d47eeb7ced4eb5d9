/*
 * Passes message boxes and wait cursor calls to the installed sink, or to one that writes to
 * stderr while none is set. The installed sink is not owned, so it must outlive its use here.
 */
#include "framework/MessageBox.h"

#include <cstdio>

namespace {
class CStderrSink : public CMessageSink {
public:
    int MessageBox(const CString& text, UINT type) override
    {
        std::fprintf(stderr, "%s: %s\n", AfxGetAppName().GetString(), text.GetString());
        // The mask drops the icon bits: 0x24 becomes 0x04, MB_YESNO, which answers IDYES.
        switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_YESNOCANCEL:
            return IDYES;
        default:
            return IDOK;
        }
    }
};

CStderrSink g_stderrSink;
CMessageSink* g_sink = nullptr;
CString g_appName = "Pacterra  Light";
}

CMessageSink* SetMessageSink(CMessageSink* sink)
{
    CMessageSink* previous = g_sink;
    g_sink = sink;
    return previous;
}

CMessageSink* GetMessageSink()
{
    return g_sink ? g_sink : &g_stderrSink;
}

int AfxMessageBox(const CString& text, UINT type)
{
    return GetMessageSink()->MessageBox(text, type);
}

void AfxBeginWaitCursor()
{
    GetMessageSink()->BeginWaitCursor();
}

void AfxEndWaitCursor()
{
    GetMessageSink()->EndWaitCursor();
}

void AfxSetAppName(const CString& name)
{
    g_appName = name;
}

const CString& AfxGetAppName()
{
    return g_appName;
}
