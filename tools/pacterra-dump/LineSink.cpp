/*
 * Gathers message box texts into one string and answers each box with IDOK; the destructor puts
 * back the sink that SetMessageSink returned to the constructor.
 */
#include "tools/pacterra-dump/LineSink.h"

CLineSink::CLineSink() : m_previous(SetMessageSink(this)) {}

CLineSink::~CLineSink()
{
    SetMessageSink(m_previous);
}

int CLineSink::MessageBox(const CString& text, UINT)
{
    std::string line;
    std::size_t start = 0;
    const std::string& s = text.str();
    while (start <= s.size()) {
        std::size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        // Empty lines add nothing, so "a\n\nb" becomes "a b".
        if (end > start) {
            if (!line.empty())
                line += ' ';
            line.append(s, start, end - start);
        }
        start = end + 1;
    }
    if (!m_message.empty())
        m_message += ' ';
    m_message += line;
    return IDOK;
}
