#pragma once
// CLineSink: while it exists, the document's message boxes become one line of error text.
#include "framework/MessageBox.h"

#include <string>

class CLineSink : public CMessageSink {
public:
    CLineSink();
    ~CLineSink() override;
    CLineSink(const CLineSink&) = delete;
    CLineSink& operator=(const CLineSink&) = delete;

    int MessageBox(const CString& text, UINT type) override;

    // Every message so far, each on one line, joined by blanks; empty when there was none.
    const std::string& GetMessage() const { return m_message; }

private:
    std::string m_message;
    CMessageSink* m_previous;
};
